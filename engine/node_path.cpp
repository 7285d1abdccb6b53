/*
 * Walks down from the root one segment at a time, using each node's virtual child lookups, and
 * stops at the first miss.
 */
#include "engine/node_path.h"

#include <charconv>
#include <string>

#include "engine/node.h"

namespace kavro::engine {

Node* ResolveNodePath(Node* root, std::string_view path) {
    Node* node = root;
    size_t start = 0;
    while (node != nullptr && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        // A lone "#" is looked up as a name.
        if (segment.size() > 1 && segment[0] == '#') {
            int tag = 0;
            const char* last = segment.data() + segment.size();
            const auto [stop, error] = std::from_chars(segment.data() + 1, last, tag, 10);
            // The number must fill the segment: "#12x" stops after 12 and gives nullptr.
            node = error == std::errc() && stop == last ? node->GetChildByTag(tag) : nullptr;
        } else {
            node = node->GetChildByName(std::string(segment));
        }
        // Passes the end after the last segment; "A/" resolves like "A".
        start = end + 1;
    }
    return node;
}

}  // namespace kavro::engine
