// Every feature of the console, wired into the seams of the layers below it, in one place.
//
// A lower layer calls a higher one only through a seam (foundation/seam.h): a struct of
// callables the higher layer installs. InstallFeatures fills them all, once at launch, before
// the main scene is created; RemoveFeatures empties them again (end of the process, tests).
// app/features.cpp holds the list: a new subsystem adds its entries there and nowhere else
// (docs/architecture.md, "Plugging in a feature").
//
// Threads: UI thread, before the scene starts.
#pragma once

namespace kavro::app {

void InstallFeatures();
void RemoveFeatures();

}  // namespace kavro::app
