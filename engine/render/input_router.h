// SDL input and lifecycle events turned into the engine's events.
//
// - Left mouse button down / move / up: touch began / moved / ended (touch id 0) at the design
//   point under the pointer. A press on the letterbox starts nothing.
// - Mouse wheel: scrolls the scroll view under the pointer (the first one found from the
//   widget that a touch there would reach, up through its ancestors), unless a swallowing
//   widget outside any scroll view (the touch blocker) is on top.
// - Keyboard and text input go to the edit box being edited: committed text is inserted
//   through the box's rules and reported to its delegate; the input method's composition (a
//   Hangul syllable being built) is only shown. Backspace deletes one character, Return ends
//   editing (Shift+Return inserts a line feed in a multi-line box), Tab / Shift+Tab end with
//   tab-to-next / previous, Escape ends without an action, Ctrl+V pastes. While composing, the
//   editing keys belong to the input method.
// - Minimising the window is the application's enter-background, restoring it
//   enter-foreground; closing the window ends the Director's loop.
// UI thread.
#pragma once

#include <SDL.h>

#include <string>

#include "engine/geometry.h"

namespace kavro::engine {
class EditBox;
class Node;
}  // namespace kavro::engine

namespace kavro::engine::render {

// What the router needs to know about the window.
class WindowMapping {
  public:
    virtual ~WindowMapping() = default;
    // A point in window coordinates (as SDL reports the mouse) in design coordinates.
    virtual Vec2 WindowToDesign(int x, int y) const = 0;
    // True when the point lies on the design area (not on the letterbox).
    virtual bool IsOnDesignArea(const Vec2& design) const = 0;
};

class InputRouter {
  public:
    // Design units scrolled per wheel notch.
    static constexpr float kWheelStep = 60.0f;

    explicit InputRouter(const WindowMapping& mapping) : m_mapping(mapping) {}

    // True when the event was one of those above (whether or not anything took it).
    bool Handle(const SDL_Event& event);

    // Starts or stops SDL text input as an edit box opens or closes its keyboard; the
    // composition of a closed box is dropped. Returns the box being edited.
    EditBox* SyncTextInput();
    // Where the input method should put its candidate window (window coordinates).
    void SetTextInputArea(const SDL_Rect& area);

    bool IsInBackground() const { return m_bBackground; }
    const std::string& GetComposition() const { return m_strComposition; }

    // Scrolls the scroll view under `design` by whole notches (dy > 0: towards the top of the
    // content, dx > 0: towards its right end). True when one was found.
    static bool ScrollUnder(Node* root, const Vec2& design, float dx, float dy);

  private:
    void OnMouseButton(const SDL_MouseButtonEvent& e, bool down);
    void OnMouseMotion(const SDL_MouseMotionEvent& e);
    void OnWheel(const SDL_MouseWheelEvent& e);
    void OnKey(const SDL_KeyboardEvent& e);
    void OnText(const char* text);
    void OnWindow(const SDL_WindowEvent& e);
    void EnterBackground();
    void EnterForeground();

    const WindowMapping& m_mapping;
    bool m_bMouseTouch = false;  // a touch started by the left button is in progress
    bool m_bBackground = false;
    bool m_bTextInput = false;
    const EditBox* m_pTextInputBox = nullptr;  // compared only, never dereferenced
    SDL_Rect m_inputArea{0, 0, 0, 0};
    std::string m_strComposition;
};

}  // namespace kavro::engine::render
