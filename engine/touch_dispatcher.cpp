/*
 * Routes each finger's touch to the widgets that accepted it. A began walks the scene tree, sorts
 * the widgets that were hit and offers them the touch; those that accept are stored in m_active
 * under the touch id, and later phases go to that list without a new hit test. Scroll views above
 * a claimer are consulted too, and on a move one of them may take the claimer's place. Ended and
 * cancelled touches go through Finish. Each stored claimer holds one reference, given up when it
 * leaves the list.
 */
#include "engine/touch_dispatcher.h"

#include <algorithm>

#include "engine/widgets/scroll_view.h"
#include "engine/widgets/widget.h"

namespace kavro::engine {

namespace {

struct Candidate {
    Widget* widget;
    float globalZ;
    size_t drawIndex;
};

// Walks the tree in drawing order: children with a negative local z before their parent, the
// parent, then the rest. Invisible subtrees are skipped.
void CollectInDrawOrder(Node* node, const Vec2& location, std::vector<Candidate>& out,
                        size_t& drawIndex) {
    if (!node->IsVisible()) {
        return;
    }
    const std::vector<Node*> children = node->GetChildrenInDrawOrder();
    size_t i = 0;
    // Relies on the children with negative local z coming first: the loop stops at the first other
    // child, and the loop after the parent resumes from the same i.
    for (; i < children.size() && children[i]->GetLocalZOrder() < 0; ++i) {
        CollectInDrawOrder(children[i], location, out, drawIndex);
    }
    // The counter is shared by the whole walk and advances for every visible node, widget or not,
    // so a higher index means drawn later.
    const size_t self = drawIndex++;
    if (auto* widget = dynamic_cast<Widget*>(node)) {
        if (widget->IsTouchEnabled() && widget->IsEnabled() && widget->HitTest(location)) {
            out.push_back(Candidate{widget, widget->GetGlobalZOrder(), self});
        }
    }
    for (; i < children.size(); ++i) {
        CollectInDrawOrder(children[i], location, out, drawIndex);
    }
}

// Scroll views above the widget, nearest first.
std::vector<ScrollView*> ScrollAncestors(Widget* widget) {
    std::vector<ScrollView*> result;
    for (Node* n = widget->GetParent(); n != nullptr; n = n->GetParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(n)) {
            result.push_back(scroll);
        }
    }
    return result;
}

}  // namespace

TouchDispatcher::~TouchDispatcher() {
    // Only gives the references back; the claimers get no cancel from here.
    for (auto& [id, active] : m_active) {
        for (Widget* w : active.claimers) {
            w->Release();
        }
    }
}

std::vector<Widget*> TouchDispatcher::CollectCandidates(Node* root, const Vec2& location) {
    std::vector<Candidate> found;
    if (root == nullptr) {
        return {};
    }
    size_t drawIndex = 0;
    CollectInDrawOrder(root, location, found, drawIndex);
    // Highest global z first; among equals, the one drawn last first.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.globalZ != b.globalZ) {
            return a.globalZ > b.globalZ;
        }
        return a.drawIndex > b.drawIndex;
    });
    std::vector<Widget*> result;
    result.reserve(found.size());
    for (const Candidate& c : found) {
        result.push_back(c.widget);
    }
    return result;
}

size_t TouchDispatcher::Dispatch(Node* root, TouchPhase phase, int id, const Vec2& location) {
    if (phase == TouchPhase::kBegan) {
        if (root == nullptr) {
            return 0;
        }
        if (m_active.count(id) != 0) {
            // A began without an end for this finger: the old touch is over.
            Finish(m_active[id], TouchPhase::kCancelled);
            m_active.erase(id);
        }
        Active active;
        active.touch.id = id;
        active.touch.startLocation = location;
        active.touch.previousLocation = location;
        active.touch.location = location;
        const std::vector<Widget*> candidates = CollectCandidates(root, location);
        // A handler may remove other candidates from the scene, so all are held until the offer is
        // over.
        for (Widget* w : candidates) {
            w->Retain();
        }
        for (Widget* w : candidates) {
            if (w->OnTouchBegan(active.touch)) {
                // This second reference belongs to the claimers list and outlasts the temporary
                // one released below.
                w->Retain();
                active.claimers.push_back(w);
                for (ScrollView* scroll : ScrollAncestors(w)) {
                    scroll->InterceptTouch(TouchPhase::kBegan, w, active.touch);
                }
                // Checked only after acceptance: a swallowing widget that declines the touch lets
                // it go on to the next candidate.
                if (w->IsSwallowTouches()) {
                    break;
                }
            }
        }
        for (Widget* w : candidates) {
            w->Release();
        }
        const size_t accepted = active.claimers.size();
        // A touch nobody accepted leaves no entry, so its later phases return at the lookup below.
        if (accepted > 0) {
            m_active[id] = std::move(active);
        }
        return accepted;
    }

    auto it = m_active.find(id);
    if (it == m_active.end()) {
        return 0;
    }
    Active& active = it->second;
    // The old location must be saved first, as GetDelta subtracts it: a move from (10, 10) to (10,
    // 25) gives (0, 15).
    active.touch.previousLocation = active.touch.location;
    active.touch.location = location;
    if (phase == TouchPhase::kMoved) {
        // Index loop: a scroll view taking over replaces an entry in place.
        for (size_t i = 0; i < active.claimers.size(); ++i) {
            Widget* w = active.claimers[i];
            Widget* taker = nullptr;
            for (ScrollView* scroll : ScrollAncestors(w)) {
                // The nearest scroll view that answers true wins, and those further out are not
                // asked about this move.
                if (scroll->InterceptTouch(TouchPhase::kMoved, w, active.touch)) {
                    taker = scroll;
                    break;
                }
            }
            if (taker == nullptr) {
                w->OnTouchMoved(active.touch);
                continue;
            }
            w->OnTouchCancelled(active.touch);
            const bool already = std::find(active.claimers.begin(), active.claimers.end(), taker) !=
                                 active.claimers.end();
            // The taker may have accepted the touch itself or replaced another claimer. A second
            // entry would send it every move twice, so the widget's entry is dropped instead.
            if (already) {
                active.claimers.erase(active.claimers.begin() + static_cast<long>(i));
                // The next claimer has slid into slot i. At i = 0 the unsigned value wraps round
                // and the loop's ++i brings it back to 0.
                --i;
            } else {
                taker->Retain();
                active.claimers[i] = taker;
                taker->OnTouchMoved(active.touch);
            }
            // Gives up the list's reference to the replaced widget, after its last use here.
            w->Release();
        }
        return 0;
    }
    // Taken out of the map before any handler runs, so a handler that calls CancelAll does not
    // finish this touch a second time.
    Active finished = std::move(active);
    m_active.erase(it);
    Finish(finished, phase);
    return 0;
}

void TouchDispatcher::Finish(Active& active, TouchPhase phase) {
    for (Widget* w : active.claimers) {
        for (ScrollView* scroll : ScrollAncestors(w)) {
            // The result is ignored, since a touch that is ending can no longer be taken over.
            scroll->InterceptTouch(phase, w, active.touch);
        }
        if (phase == TouchPhase::kEnded) {
            w->OnTouchEnded(active.touch);
        } else {
            w->OnTouchCancelled(active.touch);
        }
    }
    // Released in a separate loop, so every claimer stays alive until all handlers have run.
    for (Widget* w : active.claimers) {
        w->Release();
    }
    active.claimers.clear();
}

void TouchDispatcher::CancelAll() {
    std::map<int, Active> all;
    // Handlers then see an empty m_active, and a touch they begin cannot disturb this iteration.
    all.swap(m_active);
    for (auto& [id, active] : all) {
        Finish(active, TouchPhase::kCancelled);
    }
}

}  // namespace kavro::engine
