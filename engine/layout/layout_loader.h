// Builds node trees and animation timelines from layout files (docs/layout-format.md).
//
// A layout file is JSON text named by its resource name ("csd/LoginScene.csb"). Loading never
// throws and never crashes on a bad file: a missing file, malformed JSON, an unknown widget
// kind, an unknown or mistyped property or a picture that is not among the resources makes the
// load fail with a message naming the file and, where there is one, the widget (its path of
// names and tags from the root). UI thread only.
#pragma once

#include <string>

namespace kavro::engine {

class ActionTimeline;
class Node;

struct LayoutNodeResult {
    Node* root = nullptr;  // autoreleased: add it to a parent or Retain it
    std::string error;     // empty on success
    bool ok() const { return root != nullptr; }
};

struct LayoutTimelineResult {
    ActionTimeline* timeline = nullptr;  // autoreleased: Retain it or run it
    std::string error;
    bool ok() const { return timeline != nullptr; }
};

class LayoutLoader {
  public:
    static LayoutNodeResult CreateNode(const std::string& file);
    // The timeline of the file; a file without one gives an empty timeline (no tracks).
    static LayoutTimelineResult CreateTimeline(const std::string& file);

    // The same from text already in memory; `file` only names it in messages.
    static LayoutNodeResult CreateNodeFromText(const std::string& text, const std::string& file);
    static LayoutTimelineResult CreateTimelineFromText(const std::string& text,
                                                       const std::string& file);
};

}  // namespace kavro::engine
