// Shared fixture of the renderer tests: a headless renderer (SDL's dummy video driver, no
// display server), the Director with the renderer's 720 x 1280 surface and a running scene, the
// shipped resources, and helpers that feed SDL events in window coordinates.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/director.h"
#include "engine/render/render_image.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene.h"

namespace kavro::engine {
class ImageView;
class Node;
}  // namespace kavro::engine

namespace kavro::engine::render::test {

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(720, 1280); }
    void TearDown() override;

    // (Re)opens the headless renderer with a window of w x h and a fresh scene.
    void Open(int w, int h);
    void Close();

    // A frame as the loop runs it (events, drawing), then one Director step.
    void Frame(float dt = 1.0f / 60.0f);
    RgbaImage Capture();

    // Events at design points (converted to window coordinates as the mouse reports them).
    void PushMouse(Uint32 type, const Vec2& design);
    void Click(const Vec2& design);
    void PushWheel(const Vec2& design, float dx, float dy);
    void PushText(const std::string& utf8);
    void PushComposition(const std::string& utf8);
    void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE);
    void PushWindowEvent(Uint8 event);

    // An image of a resource picture at (x, y) bottom-left, size w x h, added to parent.
    ImageView* AddImage(Node* parent, const std::string& picture, float x, float y, float w,
                        float h);
    // The colour of a resource picture's pixel (x, y from its top-left corner).
    static Rgba PicturePixel(const std::string& picture, int x, int y);

    std::unique_ptr<SceneRenderer> m_pRenderer;
    Scene* m_pScene = nullptr;  // running scene, owned by the Director
    double m_fNow = 1000.0;     // the renderer's clock, seconds
};

// True when the two colours differ by at most `tolerance` in every channel.
bool Near(const Rgba& a, const Rgba& b, int tolerance = 2);
std::string Describe(const Rgba& c);

}  // namespace kavro::engine::render::test
