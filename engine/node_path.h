// Node paths below a root, as timelines name their targets: segments separated by "/", each a
// child's name or "#n" for the child with tag n ("Img_Border/#0/Txt_Title"). The empty path is
// the root itself.
//
// Threads: UI thread (it walks the node tree).
#pragma once

#include <string_view>

namespace kavro::engine {

class Node;

// The node at path below root; nullptr when a segment names no child, or "#n" holds no
// decimal tag.
Node* ResolveNodePath(Node* root, std::string_view path);

}  // namespace kavro::engine
