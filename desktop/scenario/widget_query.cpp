/*
 * Answers questions about the scene tree as it stands at the moment of the call: which nodes a
 * selector names, what they show and where they can be touched. Selector searches narrow a list of
 * nodes segment by segment, while text searches visit the whole tree once. Both use the same walk,
 * parent before children, so "first" means the same everywhere. Nothing is cached, and the
 * pointers handed out are the tree's own nodes.
 */
#include "desktop/scenario/widget_query.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/scene.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/text.h"

namespace kavro::desk {

using engine::Node;

namespace {

// A tag segment ignores the name. The short form works only directly below a Scene: a LoginScene
// deeper in the tree needs its full name.
bool Matches(const Node* node, const CSelectorPart& part) {
    if (part.bTag) {
        return node->GetTag() == part.nTag;
    }
    if (node->GetName() == part.strName) {
        return true;
    }
    // A screen answers to its short name too: Login for the root "LoginScene".
    return dynamic_cast<const engine::Scene*>(node->GetParent()) != nullptr &&
           node->GetName() == part.strName + "Scene";
}

// Calls visit for every node below root (root itself excluded), depth-first.
void Walk(const Node* root, const std::function<void(Node*)>& visit) {
    for (Node* child : root->GetChildren()) {
        // The visitor has no way to end the walk, so one that already has its answer must ignore
        // the nodes that follow.
        visit(child);
        Walk(child, visit);
    }
}

// The matches of part below each of the parents, without repeats.
std::vector<Node*> MatchesBelow(const std::vector<Node*>& parents, const CSelectorPart& part) {
    std::vector<Node*> found;
    std::unordered_set<Node*> seen;
    for (Node* parent : parents) {
        // Starts again for each parent, so [K] counts within one parent: if Row matches two rows,
        // Row/Bt[2] finds the second visible Bt of both.
        int visibleSeen = 0;
        Walk(parent, [&](Node* node) {
            if (!Matches(node, part)) {
                return;
            }
            if (part.nIndex > 0) {
                // Only the K-th visible match counts.
                if (!node->IsVisibleInTree() || ++visibleSeen != part.nIndex) {
                    return;
                }
            }
            // Parents can lie inside one another, and a node below both is then met twice; the set
            // drops the repeat while the vector keeps the search order.
            if (seen.insert(node).second) {
                found.push_back(node);
            }
        });
    }
    return found;
}

}  // namespace

// A null node gives nullopt, since each cast of null yields null. A text widget that is empty
// gives an empty string instead.
std::optional<std::string> ShownText(const Node* node) {
    if (const auto* edit = dynamic_cast<const engine::EditBox*>(node)) {
        return edit->GetDisplayedText();
    }
    if (const auto* text = dynamic_cast<const engine::Text*>(node)) {
        return text->GetText();
    }
    if (const auto* button = dynamic_cast<const engine::Button*>(node)) {
        return button->GetTitleText();
    }
    return std::nullopt;
}

// Each pass makes the matches of one segment the parents of the next. Root itself is never
// matched, but a selector without segments returns it.
std::vector<Node*> FindAll(Node* root, const CSelector& selector) {
    if (root == nullptr) {
        return {};
    }
    std::vector<Node*> current{root};
    for (const CSelectorPart& part : selector.vtParts) {
        current = MatchesBelow(current, part);
        if (current.empty()) {
            break;
        }
    }
    return current;
}

Node* FindVisible(Node* root, const CSelector& selector) {
    // A segment without [K] keeps hidden matches too, so the first visible one is picked here.
    for (Node* node : FindAll(root, selector)) {
        if (node->IsVisibleInTree()) {
            return node;
        }
    }
    return nullptr;
}

Node* FindScreen(Node* scene, const std::string& name) {
    if (scene == nullptr) {
        return nullptr;
    }
    // The exact name wins over the one with the suffix. Only direct children are considered, and
    // the screen returned may be hidden.
    if (Node* screen = scene->GetChildByName(name)) {
        return screen;
    }
    return scene->GetChildByName(name + "Scene");
}

std::vector<std::string> VisibleScreens(Node* scene) {
    std::vector<std::string> names;
    if (scene == nullptr) {
        return names;
    }
    for (Node* child : scene->GetChildren()) {
        // Names are listed in full, LoginScene and not Login; unnamed children are left out.
        if (child->IsVisible() && !child->GetName().empty()) {
            names.push_back(child->GetName());
        }
    }
    return names;
}

std::vector<std::string> VisibleTexts(Node* scene) {
    std::vector<std::string> texts;
    if (scene == nullptr) {
        return texts;
    }
    Walk(scene, [&](Node* node) {
        if (!node->IsVisibleInTree()) {
            return;
        }
        std::optional<std::string> text = ShownText(node);
        if (text && !text->empty()) {
            texts.push_back(*text);
        }
    });
    return texts;
}

Node* FindVisibleText(Node* scene, const std::string& text, bool exact) {
    Node* found = nullptr;
    if (scene == nullptr) {
        return found;
    }
    Walk(scene, [&](Node* node) {
        // Keeps the first hit, because the walk goes on after it.
        if (found != nullptr || !node->IsVisibleInTree()) {
            return;
        }
        std::optional<std::string> shown = ShownText(node);
        // An empty text without exact fits the first visible node that has a text at all, even an
        // empty one.
        if (shown && (exact ? *shown == text : shown->find(text) != std::string::npos)) {
            found = node;
        }
    });
    return found;
}

std::optional<engine::Vec2> TouchPoint(const Node* node) {
    engine::Rect area = node->GetBoundingBoxWorld();
    // Every clipping ancestor cuts the area further. A row from y 0 to 100 in a list that shows 60
    // to 200 keeps 60 to 100, so the touch lands at 80; the row's own centre, 50, would be outside
    // the list.
    for (const Node* up = node->GetParent(); up != nullptr; up = up->GetParent()) {
        if (up->ClipsChildren()) {
            area = area.Intersection(up->GetBoundingBoxWorld());
        }
    }
    if (area.size.width <= 0.0f || area.size.height <= 0.0f) {
        return std::nullopt;
    }
    return engine::Vec2(area.origin.x + area.size.width / 2.0f,
                        area.origin.y + area.size.height / 2.0f);
}

std::string Describe(const Node* node) {
    if (node == nullptr) {
        return "nothing";
    }
    std::string text;
    if (node->GetTag() != Node::kInvalidTag) {
        text = "#" + std::to_string(node->GetTag());
    }
    if (!node->GetName().empty()) {
        text += (text.empty() ? "" : " ") + node->GetName();
    }
    return text.empty() ? "an unnamed widget" : text;
}

// Uses the same three escapes that SplitTokens reads, so a quoted text can be pasted into a script
// as an argument.
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string QuoteList(const std::vector<std::string>& texts, size_t maxBytes) {
    if (texts.empty()) {
        return "(none)";
    }
    std::string joined;
    for (const std::string& text : texts) {
        const std::string quoted = Quote(text);
        // The 2 stands for the separator. With maxBytes 10, "abc" and "def" take 5 bytes each with
        // quotes; 5 + 5 + 2 is over the limit, so the second becomes dots. The first text is taken
        // whatever its length.
        if (!joined.empty() && joined.size() + quoted.size() + 2 > maxBytes) {
            return joined + ", ...";
        }
        joined += (joined.empty() ? "" : ", ") + quoted;
    }
    return joined;
}

}  // namespace kavro::desk
