/*
 * Raises a node's own counter together with the process-wide one.
 */
#include "engine/write_stats.h"

namespace kavro::engine {

namespace {
WriteCounts g_globalWrites;  // UI thread
}  // namespace

const WriteCounts& GetGlobalWriteCounts() {
    return g_globalWrites;
}

// Clears only the total; the nodes keep their own counts, so the two no longer add up after a
// reset.
void ResetGlobalWriteCounts() {
    g_globalWrites = WriteCounts();
}

namespace detail {
void CountTextWrite(WriteCounts& node) {
    ++node.text;
    ++g_globalWrites.text;
}
void CountPictureWrite(WriteCounts& node) {
    ++node.picture;
    ++g_globalWrites.picture;
}
void CountVisibilityWrite(WriteCounts& node) {
    ++node.visibility;
    ++g_globalWrites.visibility;
}
}  // namespace detail

}  // namespace kavro::engine
