/*
 * Starts SDL video, SDL_ttf, PNG support, a window and a renderer in that order; the destructor
 * releases them in reverse. Open records each library on the half-built session as soon as it is
 * up, so a failing step can simply return: destroying the session undoes exactly what had
 * succeeded. g_bSessionOpen, shared by the whole process, turns a second Open away until the
 * running session is destroyed.
 */
#include "engine/render/sdl_session.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace kavro::engine::render {

namespace {
bool g_bSessionOpen = false;  // UI thread
}  // namespace

std::unique_ptr<SdlSession> SdlSession::Open(const SessionOptions& options, std::string* error) {
    // Only stores the text; the cleanup happens when s goes out of scope on return. The message is
    // copied before that, while the libraries that own it are still up.
    auto fail = [error](const std::string& what) {
        if (error != nullptr) {
            *error = what;
        }
        return std::unique_ptr<SdlSession>();
    };
    if (g_bSessionOpen) {
        return fail("a renderer is already open");
    }
    std::unique_ptr<SdlSession> s(new SdlSession());
    s->m_bHeadless = options.headless;
    if (options.headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    } else {
        // (SDL_Quit clears the hints, so an earlier headless session forces nothing here.)
        // Let the input method draw its own candidate window (Hangul composition).
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    }
    // A mouse is a mouse: no synthetic touches from it (the renderer makes its own).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("SDL_Init: ") + SDL_GetError());
    }
    // Set together with g_bSessionOpen, because the destructor clears that flag only under m_bSdl.
    // If SDL_Init fails neither is set, and Open may be tried again.
    s->m_bSdl = true;
    g_bSessionOpen = true;
    if (TTF_Init() != 0) {
        return fail(std::string("TTF_Init: ") + TTF_GetError());
    }
    s->m_bTtf = true;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        return fail(std::string("IMG_Init: ") + IMG_GetError());
    }
    s->m_bImg = true;

    Uint32 flags =
        options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    s->m_pWindow =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, options.width), std::max(1, options.height), flags);
    if (s->m_pWindow == nullptr) {
        return fail(std::string("SDL_CreateWindow: ") + SDL_GetError());
    }
    if (!options.headless) {
        s->m_pRenderer = SDL_CreateRenderer(s->m_pWindow, -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    }
    // Still null in two cases: headless, where no accelerated renderer is tried, or when creating
    // the accelerated one failed.
    if (s->m_pRenderer == nullptr) {
        s->m_pRenderer = SDL_CreateRenderer(s->m_pWindow, -1,
                                            SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (s->m_pRenderer == nullptr) {
        return fail(std::string("SDL_CreateRenderer: ") + SDL_GetError());
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s->m_pRenderer, &info) != 0 ||
        (info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) {
        return fail("the SDL renderer cannot draw into textures");
    }
    SDL_SetRenderDrawBlendMode(s->m_pRenderer, SDL_BLENDMODE_BLEND);
    // Keys go to the game-style key events until an edit box opens its keyboard.
    SDL_StopTextInput();
    return s;
}

// Also runs on a partly opened session, hence the tests. The renderer goes before its window, and
// SDL_Quit comes last because everything above it still uses SDL.
SdlSession::~SdlSession() {
    if (m_pRenderer != nullptr) {
        SDL_DestroyRenderer(m_pRenderer);
    }
    if (m_pWindow != nullptr) {
        SDL_DestroyWindow(m_pWindow);
    }
    if (m_bImg) {
        IMG_Quit();
    }
    if (m_bTtf) {
        TTF_Quit();
    }
    if (m_bSdl) {
        SDL_Quit();
        g_bSessionOpen = false;
    }
}

void SdlSession::OutputSize(int& width, int& height) const {
    width = 0;
    height = 0;
    // A failed query falls back to window units, which can be fewer than the real pixels on a
    // high-density screen.
    if (SDL_GetRendererOutputSize(m_pRenderer, &width, &height) != 0) {
        SDL_GetWindowSize(m_pWindow, &width, &height);
    }
}

void SdlSession::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(m_pWindow, &width, &height);
}

}  // namespace kavro::engine::render
