/*
 * Records the first problem met with a layout's widgets, naming the layout file and the widget's
 * path. Note builds the message with PathOf and passes it to Fail, which ignores later problems.
 */
#include "ui/layout_binder.h"

#include <vector>

namespace kavro::ui {

void CLayoutBinder::Fail(const std::string& what) {
    if (m_strError.empty()) {
        m_strError = m_strFile + ": " + what;
    }
}

std::string CLayoutBinder::PathOf(const engine::Node* node) const {
    std::vector<std::string> steps;
    for (const engine::Node* n = node; n != nullptr && n != m_pRoot; n = n->GetParent()) {
        if (!n->GetName().empty()) {
            steps.push_back(n->GetName());
        } else if (n->GetTag() != engine::Node::kInvalidTag) {
            steps.push_back("#" + std::to_string(n->GetTag()));
        }
        // An unnamed, untagged node (a scroll view's inner container) adds no step.
    }
    std::string path;
    // The steps were gathered from the node upwards, so they are joined in reverse: "#7" under
    // "Panel" gives "Panel/#7/", without the root.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        path += *it;
        path += '/';
    }
    return path;
}

void CLayoutBinder::Note(const engine::Node* parent, const std::string& step, const char* kind,
                         const char* problem) {
    Fail("widget \"" + PathOf(parent) + step + "\" (" + kind + ") " + problem);
}

}  // namespace kavro::ui
