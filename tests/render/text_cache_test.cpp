// The cache of rasterised text lines: a line the drawing has not used for a while is dropped
// when new lines come (a working day shows ever new times and counts), while a line that the
// last frame drew stays however long the screen has rested, and nothing on screen is
// rasterised twice.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/render/text_texture_cache.h"

namespace kavro::engine::render::test {
namespace {

class TextCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
        m_pFont = TTF_OpenFont(KAVRO_TEST_RESOURCES "/Fonts/System_Medium.ttf", 24);
        ASSERT_NE(nullptr, m_pFont) << TTF_GetError();
        m_pTarget = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(nullptr, m_pTarget);
        m_pRenderer = SDL_CreateSoftwareRenderer(m_pTarget);
        ASSERT_NE(nullptr, m_pRenderer) << SDL_GetError();
    }
    void TearDown() override {
        if (m_pRenderer != nullptr) {
            SDL_DestroyRenderer(m_pRenderer);
        }
        if (m_pTarget != nullptr) {
            SDL_FreeSurface(m_pTarget);
        }
        if (m_pFont != nullptr) {
            TTF_CloseFont(m_pFont);
        }
        TTF_Quit();
    }
    // Draws one frame at `now` showing the given lines.
    void Frame(TextTextureCache& cache, double now, std::initializer_list<const char*> lines) {
        cache.BeginFrame(now);
        for (const char* line : lines) {
            EXPECT_NE(nullptr, cache.Get(m_pFont, "f24", line)) << line;
        }
    }

    TTF_Font* m_pFont = nullptr;
    SDL_Surface* m_pTarget = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
};

TEST_F(TextCacheTest, LinesOutOfTheDrawingGoAfterTheirTimeLinesOnScreenStay) {
    constexpr double kOld = TextTextureCache::kUnusedSeconds;
    TextTextureCache cache(m_pRenderer, 32u << 20);  // a budget nothing here comes near
    Frame(cache, 0.0, {"대기중", "09:00:01"});
    Frame(cache, 1.0, {"대기중", "09:00:02"});
    EXPECT_EQ(3u, cache.Entries());

    // Long after: "09:00:01" is out of the drawing and old, so it goes when a new line comes;
    // "대기중" is drawn again and stays, and so does "09:00:02" for now: the last frame drew
    // it, and it may yet be drawn in this one.
    Frame(cache, 1.0 + kOld + 1.0, {"대기중", "09:00:40"});
    EXPECT_EQ(3u, cache.Entries());

    // A screen that rests: its lines were drawn by the last frame, however long ago; they stay
    // when the next frame brings a new line, and are not rasterised again ("09:00:02" goes).
    const uint64_t rasterised = cache.Rasterisations();
    Frame(cache, 10 * kOld, {"대기중", "09:00:40", "10:30:00"});
    EXPECT_EQ(3u, cache.Entries());
    EXPECT_EQ(rasterised + 1, cache.Rasterisations());

    // Without new lines nothing is dropped (and nothing grows).
    Frame(cache, 20 * kOld, {"대기중"});
    EXPECT_EQ(3u, cache.Entries());
    Frame(cache, 20 * kOld + 1.0, {"대기중", "11:00:00"});
    EXPECT_EQ(2u, cache.Entries());  // the two lines the last frames no longer drew went
}

}  // namespace
}  // namespace kavro::engine::render::test
