// What a scenario sees of the running scene: widgets found by selector, the screens that are
// shown, the texts on display, and where a finger would land on a widget.
//
// "Visible" means visible with every ancestor (Node::IsVisibleInTree). Searches walk the tree
// depth-first in the order children were added, through the rows of scroll and list views.
//
// UI thread only, like the nodes themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/scenario/scenario_script.h"
#include "engine/geometry.h"
#include "engine/node.h"

namespace kavro::desk {

// The text a node shows: a label's text, a button's title, an edit box's text as drawn (a
// password box shows its dots). nullopt for nodes that show no text of their own.
std::optional<std::string> ShownText(const engine::Node* node);

// Every node that the selector names below root, in search order, visible or not (a [K] part
// counts only visible matches).
std::vector<engine::Node*> FindAll(engine::Node* root, const CSelector& selector);
// The first visible node the selector names; nullptr when none is visible.
engine::Node* FindVisible(engine::Node* root, const CSelector& selector);

// The screen called name: the scene's child of that name, or of that name followed by
// "Scene" (Login is the root "LoginScene"). nullptr when there is none.
engine::Node* FindScreen(engine::Node* scene, const std::string& name);
// The names of the scene's children that are shown, in order.
std::vector<std::string> VisibleScreens(engine::Node* scene);

// The non-empty texts of every visible node, in search order.
std::vector<std::string> VisibleTexts(engine::Node* scene);
// The first visible node whose shown text contains text (exact: equals it).
engine::Node* FindVisibleText(engine::Node* scene, const std::string& text, bool exact);

// The point of the node a finger would touch: the centre of the part of its world rectangle
// that its clipping ancestors leave visible. nullopt when nothing of it is left.
std::optional<engine::Vec2> TouchPoint(const engine::Node* node);

// "#100", "Bt_Login" or "#4100 Bt_Row", for messages.
std::string Describe(const engine::Node* node);
// Texts joined for a message: each quoted, at most maxBytes in all (the rest "...").
std::string QuoteList(const std::vector<std::string>& texts, size_t maxBytes = 600);
// A text quoted for a message, line breaks as \n.
std::string Quote(const std::string& text);

}  // namespace kavro::desk
