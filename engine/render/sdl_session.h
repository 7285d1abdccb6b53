// SDL2, SDL_ttf and SDL_image brought up for one renderer: the libraries, a window and an SDL
// renderer that can draw into textures.
//
// Headless, the dummy video driver and the software renderer are forced (whatever
// SDL_VIDEODRIVER says), so the same drawing runs with no display server; the "window" is a
// buffer in memory. With a display, an accelerated renderer is preferred and the software one
// is the fallback. Only one session exists at a time: SDL's state is process-wide. UI thread.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace kavro::engine::render {

struct SessionOptions {
    bool headless = false;
    int width = 450;
    int height = 800;
    std::string title;
    bool resizable = true;
};

class SdlSession {
  public:
    // nullptr with *error set when SDL, a library, the window or the renderer fails, or when
    // another session is open.
    static std::unique_ptr<SdlSession> Open(const SessionOptions& options, std::string* error);
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

    SDL_Window* Window() const { return m_pWindow; }
    SDL_Renderer* Renderer() const { return m_pRenderer; }
    bool IsHeadless() const { return m_bHeadless; }
    // Pixels of the drawable area (may exceed the window size on high-density screens).
    void OutputSize(int& width, int& height) const;
    void WindowSize(int& width, int& height) const;

  private:
    SdlSession() = default;

    bool m_bHeadless = false;
    bool m_bSdl = false;
    bool m_bTtf = false;
    bool m_bImg = false;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
};

}  // namespace kavro::engine::render
