/*
 * Turns SDL events into engine calls: Handle picks the action by event type, and the handlers
 * reach the Director's touches, the scroll view under the pointer or the edit box being edited.
 * Mouse buttons, wheel, keys and committed text are ignored while m_bBackground is set, and
 * m_bMouseTouch ties a move or release to a press that was accepted. m_strComposition links the
 * text events to OnKey, which leaves keys alone while it is non-empty. SyncTextInput stands apart
 * from the events and has to be called regularly, since it notices an opened or closed box by
 * comparing pointers.
 */
#include "engine/render/input_router.h"

#include "engine/application.h"
#include "engine/director.h"
#include "engine/scene.h"
#include "engine/touch_dispatcher.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/scroll_view.h"

namespace kavro::engine::render {

namespace {

// One id for began, moved, ended and cancelled, so the dispatcher can match them as the same
// touch.
constexpr int kMouseTouchId = 0;

// Walks up from the node itself, so a scroll view passed in is its own answer and with nested
// lists the innermost one wins. Null for a null node or when no ancestor scrolls.
ScrollView* EnclosingScrollView(Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(n)) {
            return scroll;
        }
    }
    return nullptr;
}

}  // namespace

bool InputRouter::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
            return true;
        case SDL_MOUSEMOTION:
            OnMouseMotion(event.motion);
            return true;
        case SDL_MOUSEWHEEL:
            OnWheel(event.wheel);
            return true;
        case SDL_KEYDOWN:
            OnKey(event.key);
            return true;
        case SDL_TEXTINPUT:
            OnText(event.text.text);
            return true;
        case SDL_TEXTEDITING:
            // Composition text is kept only while a box is being edited; without one it would
            // linger and make OnKey ignore keys later. An empty edit text clears it, which gives
            // the editing keys back to the box.
            if (EditBox::GetEditingBox() != nullptr) {
                m_strComposition = event.edit.text;
            }
            return true;
        case SDL_WINDOWEVENT:
            OnWindow(event.window);
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            EnterBackground();
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            EnterForeground();
            return true;
        case SDL_QUIT:
            Director::Instance().End();
            return true;
        default:
            return false;
    }
}

void InputRouter::OnMouseButton(const SDL_MouseButtonEvent& e, bool down) {
    if (e.button != SDL_BUTTON_LEFT || m_bBackground) {
        return;
    }
    // The design area is tested for presses only. A drag that began inside may leave it and still
    // gets its moves and its release.
    const Vec2 at = m_mapping.WindowToDesign(e.x, e.y);
    Director& director = Director::Instance();
    if (down) {
        if (m_bMouseTouch) {
            // A press while one is still open (a lost release): finish the old one first.
            director.DispatchTouch(TouchPhase::kCancelled, kMouseTouchId, at);
        }
        // Overwrites the flag whatever it was, so a press on the letterbox after a lost release
        // leaves no touch open.
        m_bMouseTouch = m_mapping.IsOnDesignArea(at);
        if (m_bMouseTouch) {
            director.DispatchTouch(TouchPhase::kBegan, kMouseTouchId, at);
        }
        return;
    }
    if (m_bMouseTouch) {
        // Cleared before the dispatch, so the touch already counts as closed while its handlers
        // run.
        m_bMouseTouch = false;
        director.DispatchTouch(TouchPhase::kEnded, kMouseTouchId, at);
    }
}

void InputRouter::OnMouseMotion(const SDL_MouseMotionEvent& e) {
    // The button state is checked as well as the flag: after a lost release the pointer moves with
    // no button held, and those moves must not drag anything.
    if (!m_bMouseTouch || (e.state & SDL_BUTTON_LMASK) == 0) {
        return;
    }
    Director::Instance().DispatchTouch(TouchPhase::kMoved, kMouseTouchId,
                                       m_mapping.WindowToDesign(e.x, e.y));
}

bool InputRouter::ScrollUnder(Node* root, const Vec2& design, float dx, float dy) {
    if (root == nullptr) {
        return false;
    }
    // The scroll view test comes before the swallow test, so a button that swallows touches inside
    // a list still lets the wheel scroll that list.
    for (Widget* widget : TouchDispatcher::CollectCandidates(root, design)) {
        if (ScrollView* scroll = EnclosingScrollView(widget)) {
            const ScrollView::Direction dir = scroll->GetDirection();
            const bool vertical =
                dir == ScrollView::Direction::kVertical || dir == ScrollView::Direction::kBoth;
            const bool horizontal =
                dir == ScrollView::Direction::kHorizontal || dir == ScrollView::Direction::kBoth;
            Vec2 to = scroll->GetInnerContainerPosition();
            // Towards the top of the content is a lower container (top = view - inner).
            if (vertical) {
                // One notch up (dy = 1) lowers the container by 60 units, which brings content
                // nearer the top into view.
                to.y -= dy * kWheelStep;
            }
            if (horizontal) {
                to.x -= dx * kWheelStep;
            }
            // The search ends here even if the list cannot move along the given axis: a sideways
            // wheel over a vertical list sets the same position again and returns true, and no
            // outer list is tried.
            scroll->SetInnerContainerPosition(to);
            return true;
        }
        if (widget->IsSwallowTouches()) {
            return false;  // a blocker or a plain widget outside any list is on top
        }
    }
    return false;
}

void InputRouter::OnWheel(const SDL_MouseWheelEvent& e) {
    if (m_bBackground) {
        return;
    }
    float dx = e.preciseX;
    float dy = e.preciseY;
    // SDL reports flipped ("natural") scrolling with opposite signs; negating both restores the
    // usual directions before anything else uses them.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    // Shift turns a plain wheel sideways, for the wide column lists.
    if ((SDL_GetModState() & KMOD_SHIFT) != 0 && dx == 0.0f) {
        // Wheel up with Shift (dy = 1) becomes dx = -1, which moves the container 60 units to the
        // right, towards the left end of the content. A wheel that already reports a sideways part
        // is left as it is.
        dx = -dy;
        dy = 0.0f;
    }
    const Vec2 at = m_mapping.WindowToDesign(e.mouseX, e.mouseY);
    // With no running scene the root is null and ScrollUnder returns false, so the event simply
    // has no effect.
    ScrollUnder(Director::Instance().GetRunningScene(), at, dx, dy);
}

void InputRouter::OnKey(const SDL_KeyboardEvent& e) {
    EditBox* box = EditBox::GetEditingBox();
    if (box == nullptr || m_bBackground) {
        return;
    }
    if (!m_strComposition.empty()) {
        return;  // the input method is using the key
    }
    const SDL_Keycode key = e.keysym.sym;
    const bool shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    if (key == SDLK_BACKSPACE) {
        box->DeleteBackward();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        // Shift+Return in a box of another input mode falls through to the else branch and ends
        // editing like a plain Return.
        if (shift && box->GetInputMode() == EditBox::InputMode::kAny) {
            box->InsertText("\n");
        } else {
            box->CloseKeyboard(EditBox::EndAction::kReturn);
        }
    } else if (key == SDLK_TAB) {
        box->CloseKeyboard(shift ? EditBox::EndAction::kTabToPrevious
                                 : EditBox::EndAction::kTabToNext);
    } else if (key == SDLK_ESCAPE) {
        box->CloseKeyboard(EditBox::EndAction::kUnknown);
    } else if (ctrl && key == SDLK_v && SDL_HasClipboardText()) {
        // SDL hands over a buffer the caller must release with SDL_free. It is copied first so
        // that the buffer is already gone when InsertText runs.
        char* pasted = SDL_GetClipboardText();
        if (pasted != nullptr) {
            const std::string text(pasted);
            SDL_free(pasted);
            box->InsertText(text);
        }
    }
}

void InputRouter::OnText(const char* text) {
    // Committed text ends the composition. This happens before the checks below, so a commit that
    // no box takes still unblocks the editing keys in OnKey.
    m_strComposition.clear();
    EditBox* box = EditBox::GetEditingBox();
    if (box != nullptr && !m_bBackground && text != nullptr && text[0] != '\0') {
        box->InsertText(text);
    }
}

void InputRouter::OnWindow(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            EnterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // A minimised window can come back maximised, so both events count as a return.
            // Maximising a window that was already visible does nothing, because EnterForeground
            // returns early when not in the background.
            EnterForeground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Director::Instance().End();
            break;
        default:
            break;
    }
}

void InputRouter::EnterBackground() {
    // Minimising and the SDL app events can both report the same change; this guard passes it on
    // once.
    if (m_bBackground) {
        return;
    }
    m_bBackground = true;
    // Forgets the mouse touch because it is cancelled below. A release arriving after the return
    // would otherwise send an ended for a touch that is already over.
    m_bMouseTouch = false;
    if (Application* app = Application::GetInstance()) {
        app->EnterBackground();  // cancels the touches in progress first
    } else {
        Director::Instance().GetTouchDispatcher().CancelAll();
    }
}

void InputRouter::EnterForeground() {
    if (!m_bBackground) {
        return;
    }
    m_bBackground = false;
    if (Application* app = Application::GetInstance()) {
        app->EnterForeground();
    }
}

EditBox* InputRouter::SyncTextInput() {
    EditBox* box = EditBox::GetEditingBox();
    // Going straight from one box to another keeps SDL text input running but still drops the old
    // box's composition, so it does not show up in the new one.
    if (box != m_pTextInputBox) {
        m_pTextInputBox = box;
        m_strComposition.clear();
        if (box != nullptr && !m_bTextInput) {
            SDL_StartTextInput();
            m_bTextInput = true;
        } else if (box == nullptr && m_bTextInput) {
            SDL_StopTextInput();
            m_bTextInput = false;
        }
        // Forgets the last area, so the new box's rectangle reaches SDL even if it equals that of
        // the previous box.
        m_inputArea = SDL_Rect{0, 0, 0, 0};
    }
    return box;
}

void InputRouter::SetTextInputArea(const SDL_Rect& area) {
    // Lets the caller pass the area every frame while SDL hears about it only when it changes.
    if (area.x == m_inputArea.x && area.y == m_inputArea.y && area.w == m_inputArea.w &&
        area.h == m_inputArea.h) {
        return;
    }
    m_inputArea = area;
    SDL_SetTextInputRect(&area);
}

}  // namespace kavro::engine::render
