// The layout loader on arbitrary layout texts (JSON): it builds the tree and the timeline, or
// refuses the file with a message that names it; it never throws or crashes. The pictures and
// fonts are checked against the source tree's resources, like the real layouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/action_timeline.h"
#include "engine/layout/layout_loader.h"
#include "engine/node.h"
#include "engine/ref.h"

using kavro::engine::LayoutLoader;

namespace {

constexpr char kName[] = "csd/Fuzz.csb";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool NamesTheFile(const std::string& error) {
    return error.rfind(kName, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kavro::engine::LayoutNodeResult node = LayoutLoader::CreateNodeFromText(text, kName);
    Check(node.ok() == node.error.empty());
    Check(node.ok() || NamesTheFile(node.error));
    // The timeline is read only beside a tree that loads (a file whose tree is refused has
    // no timeline either, and most inputs are such files: reading them twice halves the run).
    if (node.ok()) {
        const kavro::engine::LayoutTimelineResult timeline =
            LayoutLoader::CreateTimelineFromText(text, kName);
        Check(timeline.ok() == timeline.error.empty());
        Check(timeline.ok() || NamesTheFile(timeline.error));
    }
    kavro::engine::AutoreleasePool::Instance().Drain();
    return 0;
}
