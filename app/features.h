// Every feature of the console, wired into the seams of the layers below it, in one place.
//
// A lower layer calls a higher one only through a seam (foundation/seam.h): a struct of
// callables the higher layer installs. InstallFeatures plugs every feature in, once at launch,
// before the main scene is created; each plug knows its own undo, and RemoveFeatures undoes
// them all in the reverse order (end of the process, tests). app/features.cpp holds the list: a
// new subsystem adds one Plug… function and one line in InstallFeatures, nowhere else
// (docs/architecture.md, "Plugging in a feature").
//
// Threads: UI thread, before the scene starts.
#pragma once

namespace kavro::app {

void InstallFeatures();
void RemoveFeatures();

}  // namespace kavro::app
