// Counters of the writes that change what a widget shows.
//
// The console's periodic refresh must cost nothing when nothing changed: a setter that is given
// the text, picture or visibility the widget already shows returns without counting. Each node
// keeps its own counts; the process-wide total lets a test check a whole screen at once.
// UI thread only.
#pragma once

#include <cstdint>

namespace kavro::engine {

struct WriteCounts {
    uint64_t text = 0;        // label, button title and edit-box texts
    uint64_t picture = 0;     // picture files loaded into images, buttons, check boxes...
    uint64_t visibility = 0;  // SetVisible calls that changed the visibility

    uint64_t Total() const { return text + picture + visibility; }
};

// Sum over every node since start-up (or the last reset).
const WriteCounts& GetGlobalWriteCounts();
void ResetGlobalWriteCounts();

namespace detail {
// Called by the setters; counts on the node and in the total.
void CountTextWrite(WriteCounts& node);
void CountPictureWrite(WriteCounts& node);
void CountVisibilityWrite(WriteCounts& node);
}  // namespace detail

}  // namespace kavro::engine
