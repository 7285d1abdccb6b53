// Frame costs of the renderer on the login screen, headless (software renderer, 450 x 800
// window, the default desktop size):
//   BM_UnchangedFrame   a frame in which nothing changed (build, fingerprint, no drawing)
//   BM_OneLabelChanged  the refresh changed one label (cached texts, full redraw, present)
//   BM_FullRedraw       the whole screen drawn and presented again
//   BM_LobbyListUnchanged  the lobby with a customer list of 20 rows open (the biggest screen
//                       the console shows), nothing changed
//   BM_LobbyListRedraw  the same screen drawn and presented again
//   BM_BareComposite    the peer: only showing an already drawn 720 x 1280 frame (clear,
//                       scaled copy, present) with plain SDL, the floor of any drawn frame
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/ref.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"

namespace {

using namespace kavro::engine;

// Two fixtures build a screen under the global Director and render it once, so the measured loops
// start from a screen that has already been drawn. The benchmarks then either call Render alone,
// change a label first, or call Invalidate to force the drawing. Each fixture resets the Director
// when built and when destroyed, so only one may be alive at a time. A constructor can't return an
// error, so setup problems go into a failure text that each benchmark using a fixture checks
// before its loop. The composite benchmark uses no engine code, and the delegate here just gives
// the edit boxes an empty callback.
struct NoDelegate : EditBoxDelegate {
    void editBoxReturn(EditBox*) override {}
};

// The login screen as the console composes it, in a fresh headless renderer.
class LoginScreen {
  public:
    LoginScreen() {
        // The Director is a singleton, so a scene left by an earlier user must go before this one
        // is built.
        Director::Instance().Reset();
        FileUtils::SetResourceRoot(KAVRO_BENCH_RESOURCES);
        render::RendererOptions options;
        options.headless = true;
        std::string error;
        renderer = render::SceneRenderer::Create(options, &error);
        // From here on an early return leaves a half-built object with failure set. The destructor
        // still runs for it and copes with a null renderer.
        if (renderer == nullptr) {
            failure = error;
            return;
        }
        Scene* scene = Scene::Create();
        Director::Instance().RunWithScene(scene);
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetScale9Enabled(true);
        bg->SetAnchorPoint(Vec2(0, 0));
        bg->SetContentSize(Size(720, 1280));
        bg->SetColor(Color3B(25, 25, 25));
        scene->AddChild(bg, 0, 0);
        LayoutNodeResult login = LayoutLoader::CreateNode("csd/LoginScene.csb");
        if (!login.ok()) {
            failure = login.error;
            return;
        }
        scene->AddChild(login.root);
        Node* panel = login.root->GetChildByTag(0);
        // The boxes are placed relative to panel, 86 units apart (830, 744, 658, 572); at a height
        // of 80 that leaves a gap of 6 between them.
        const Vec2 at[] = {{260, 830}, {250, 744}, {250, 658}, {250, 572}};
        for (int i = 0; i < 4; ++i) {
            EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
            box->SetFontSize(28);
            box->SetPlaceHolder("ID를 입력하세요.");
            box->SetInputMode(EditBox::InputMode::kSingleLine);
            // The box gets a pointer to a member of this object. The destructor body takes the
            // scene down before members are destroyed, so the delegate outlives its boxes.
            box->SetDelegate(&delegate);
            box->SetAnchorPoint(Vec2(0, 0));
            box->SetPosition(at[i]);
            panel->AddChild(box, 0, 50 + i);
        }
        // If the layout has no such label the cast passes the null on, and BM_OneLabelChanged
        // checks for it.
        version = static_cast<Text*>(panel->GetChildByName("Txt_Version"));
        // Pending releases are settled here, so they don't fall into a measured frame.
        AutoreleasePool::Instance().Drain();
        // Draws the screen for the first time. This is the single redraw that BM_UnchangedFrame
        // expects to find in the statistics.
        renderer->Render();
    }
    ~LoginScreen() {
        // The order is scene, pending releases, renderer: nodes kept alive only by the pool are
        // freed while the renderer still exists.
        Director::Instance().Reset();
        AutoreleasePool::Instance().Drain();
        renderer.reset();
    }

    NoDelegate delegate;
    std::unique_ptr<render::SceneRenderer> renderer;
    // Borrowed from the scene tree, so it is valid only until the Director is reset.
    Text* version = nullptr;
    std::string failure;
};

// The lobby with its list window open on 20 customer rows, as the list screen draws them: a
// grey 9-slice button per row with a label per shown column.
class LobbyList {
  public:
    LobbyList() {
        Director::Instance().Reset();
        FileUtils::SetResourceRoot(KAVRO_BENCH_RESOURCES);
        render::RendererOptions options;
        options.headless = true;
        std::string error;
        renderer = render::SceneRenderer::Create(options, &error);
        if (renderer == nullptr) {
            failure = error;
            return;
        }
        Scene* scene = Scene::Create();
        Director::Instance().RunWithScene(scene);
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetScale9Enabled(true);
        bg->SetAnchorPoint(Vec2(0, 0));
        bg->SetContentSize(Size(720, 1280));
        bg->SetColor(Color3B(25, 25, 25));
        scene->AddChild(bg, 0, 0);
        LayoutNodeResult lobby = LayoutLoader::CreateNode("csd/LobbyScene.csb");
        LayoutNodeResult list = LayoutLoader::CreateNode("csd/ListData.csb");
        if (!lobby.ok() || !list.ok()) {
            // If both layouts failed, the lobby's error is the one reported.
            failure = lobby.ok() ? list.error : lobby.error;
            return;
        }
        scene->AddChild(lobby.root);
        // The z-order of 1 puts the list above the lobby, which was added with the default.
        scene->AddChild(list.root, 1);
        lobby.root->GetChildByTag(0)->SetVisible(false);  // the list covers the call screen
        Node* panel = list.root->GetChildByTag(0);
        auto* view =
            dynamic_cast<ScrollView*>(panel->GetChildByName("Img_Border")->GetChildByTag(0));
        Node* titles = panel->GetChildByName("Panel_Title")->GetChildByTag(0);
        // The dynamic_cast turns a node of another type into null as well, so a changed layout is
        // reported here instead of failing further down.
        if (view == nullptr || titles == nullptr) {
            failure = "no list view or titles in csd/ListData.csb";
            return;
        }
        constexpr int kRows = 20;
        constexpr float kRow = 60.0f, kGap = 4.0f;
        // 20 rows of 60 with a gap of 4 after each, less the gap after the last: 20 * 64 - 4 =
        // 1276.
        const float height = kRows * (kRow + kGap) - kGap;
        view->SetInnerContainerSize(Size(1600, height));
        // Entry 0 is a filler, so that the index equals the tag of the column title; the label
        // loop runs from 1 to 7.
        const char* cells[] = {"",       "2025-11-09 15:47", "카드 혜택 안내",  "01073183389",
                               "신하준", "경남 창원시",      "20대 / 체크카드", "VIP"};
        for (int r = 0; r < kRows; ++r) {
            Button* row =
                Button::Create("Textures/Img_Gray_Light.png", "Textures/Img_Gray_S.png", "");
            row->SetScale9Enabled(true);
            row->SetAnchorPoint(Vec2(0, 1));
            row->SetContentSize(Size(1600, kRow));
            // y grows upwards and the anchor is the row's top left corner. Row 0 has its top at
            // 1276, row 1 at 1212 and row 19 at 60, which puts its lower edge exactly at 0.
            row->SetPosition(0, height - static_cast<float>(r) * (kRow + kGap));
            for (int c = 1; c < 8; ++c) {
                Text* label = Text::Create(cells[c], "Fonts/System_Medium.ttf", 28);
                label->SetAnchorPoint(Vec2(0, 0.5f));
                // x is taken from the title with the same tag, so the cells stay under their
                // headings if the layout moves; y = 30 is the middle of the row.
                label->SetPosition(titles->GetChildByTag(c)->GetPosition().x, kRow * 0.5f);
                row->AddChild(label, 0, c);
            }
            view->AddChild(row, 0, 4100);
        }
        // The rows are laid out from the top of the inner container, so the view is moved there to
        // show the first ones.
        view->JumpToTopLeft();
        AutoreleasePool::Instance().Drain();
        renderer->Render();
    }
    ~LobbyList() {
        Director::Instance().Reset();
        AutoreleasePool::Instance().Drain();
        renderer.reset();
    }

    std::unique_ptr<render::SceneRenderer> renderer;
    std::string failure;
};

void BM_LobbyListUnchanged(benchmark::State& state) {
    LobbyList screen;
    if (!screen.failure.empty()) {
        state.SkipWithError(screen.failure.c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.renderer->Render());
    }
    // The fixture's own frame accounts for the 1. A higher count means that the loop measured
    // drawing, so the result is thrown out. The check comes after the loop and costs no measured
    // time.
    if (screen.renderer->GetStats().redraws != 1) {
        state.SkipWithError("an unchanged frame was drawn");
    }
    state.counters["items"] = static_cast<double>(screen.renderer->GetStats().lastItems);
}
BENCHMARK(BM_LobbyListUnchanged);

void BM_LobbyListRedraw(benchmark::State& state) {
    LobbyList screen;
    if (!screen.failure.empty()) {
        state.SkipWithError(screen.failure.c_str());
        return;
    }
    for (auto _ : state) {
        // Without this, Render would find the same content as before and skip the drawing. The
        // call itself is part of the measured time.
        screen.renderer->Invalidate();
        benchmark::DoNotOptimize(screen.renderer->Render());
    }
    state.counters["draw_calls"] = static_cast<double>(screen.renderer->GetStats().lastDrawCalls);
}
BENCHMARK(BM_LobbyListRedraw);

void BM_UnchangedFrame(benchmark::State& state) {
    LoginScreen screen;
    if (!screen.failure.empty()) {
        state.SkipWithError(screen.failure.c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.renderer->Render());
    }
    // Same test as for the lobby: one redraw from the fixture, none from the loop.
    if (screen.renderer->GetStats().redraws != 1) {
        state.SkipWithError("an unchanged frame was drawn");
    }
    state.counters["items"] = static_cast<double>(screen.renderer->GetStats().lastItems);
}
BENCHMARK(BM_UnchangedFrame);

void BM_OneLabelChanged(benchmark::State& state) {
    LoginScreen screen;
    if (!screen.failure.empty() || screen.version == nullptr) {
        // An empty failure text at this point means that the screen was built but the label is
        // missing.
        state.SkipWithError(screen.failure.empty() ? "no Txt_Version" : screen.failure.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The text must differ from the one before in every iteration, or the frame would count as
        // unchanged. Only two texts alternate, so from the third iteration on both have been drawn
        // before.
        flip = !flip;
        screen.version->SetText(flip ? "V3.2" : "V3.1");
        benchmark::DoNotOptimize(screen.renderer->Render());
    }
}
BENCHMARK(BM_OneLabelChanged);

void BM_FullRedraw(benchmark::State& state) {
    LoginScreen screen;
    if (!screen.failure.empty()) {
        state.SkipWithError(screen.failure.c_str());
        return;
    }
    for (auto _ : state) {
        // Forces the drawing of a scene whose content is the same each time, so texts and images
        // needn't be prepared anew.
        screen.renderer->Invalidate();
        benchmark::DoNotOptimize(screen.renderer->Render());
    }
    state.counters["draw_calls"] = static_cast<double>(screen.renderer->GetStats().lastDrawCalls);
}
BENCHMARK(BM_FullRedraw);

void BM_BareComposite(benchmark::State& state) {
    // The override priority makes these hints win over environment variables, so the peer stays
    // headless and in software on any machine.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, 450, 800, SDL_WINDOW_HIDDEN);
    // Each object is created only if the one before it exists, so a null frame below stands for a
    // failure at any of the three steps.
    SDL_Renderer* r =
        window != nullptr
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE)
            : nullptr;
    SDL_Texture* frame = r != nullptr ? SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                                          SDL_TEXTUREACCESS_TARGET, 720, 1280)
                                      : nullptr;
    if (frame == nullptr) {
        // The message is read before the cleanup calls, which could replace it. The cleanup still
        // runs, for whatever was created.
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetTextureScaleMode(frame, SDL_ScaleModeLinear);
        // The frame is filled once, outside the loop. The target must then go back to null, or the
        // loop would draw into the texture instead of the window.
        SDL_SetRenderTarget(r, frame);
        SDL_SetRenderDrawColor(r, 25, 25, 25, 255);
        SDL_RenderClear(r);
        SDL_SetRenderTarget(r, nullptr);
        // The same placement as the renderer's: 450 x 800 holds 720 x 1280 exactly.
        const SDL_FRect dst{0, 0, 450, 800};
        for (auto _ : state) {
            // The fill above left the draw colour at 25, 25, 25; the window is cleared in black.
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_RenderCopyF(r, frame, nullptr, &dst);
            SDL_RenderPresent(r);
        }
        // Released in reverse order of creation, since a texture belongs to its renderer and the
        // renderer to its window.
        SDL_DestroyTexture(frame);
    }
    if (r != nullptr) {
        SDL_DestroyRenderer(r);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}
BENCHMARK(BM_BareComposite);

}  // namespace

BENCHMARK_MAIN();
