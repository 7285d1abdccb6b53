// kavro-layout-view: shows layout files the way the console draws them, in a window or
// headless, optionally saving the last frame as PNG.
//
//   kavro-layout-view [--headless] [--frames N] [--screenshot FILE] [--window WxH]
//                     [--resources DIR] [--no-background] LAYOUT...
//
// LAYOUT is a resource name such as csd/LoginScene.csb. The layouts are stacked in the order
// given over the console's dark background picture (unless --no-background).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/node.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene.h"
#include "engine/widgets/image_view.h"

namespace {

// Returns 2, the exit code for a bad command line; a renderer or layout that fails gives 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: kavro-layout-view [--headless] [--frames N] [--screenshot FILE]\n"
                 "                         [--window WxH] [--resources DIR] [--no-background]\n"
                 "                         LAYOUT...\n");
    return 2;
}

// The number has to reach the end of the text: "12" passes, while "12x" and an empty text are
// refused.
bool ParseCount(const char* text, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavro::engine;
    render::RendererOptions options;
    render::LoopOptions loop;
    bool background = true;
    std::vector<std::string> layouts;
    // An option whose value is missing or fails its test falls through to the last branch and ends
    // in Usage. Layouts and options may be mixed, because the layouts are only loaded after the
    // loop.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long n = 0;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--no-background") {
            background = false;
        } else if (arg == "--frames" && hasValue && ParseCount(argv[i + 1], n)) {
            loop.maxFrames = n;
            ++i;
        } else if (arg == "--screenshot" && hasValue) {
            loop.screenshotPath = argv[++i];
        } else if (arg == "--resources" && hasValue) {
            FileUtils::SetResourceRoot(argv[++i]);
        } else if (arg == "--window" && hasValue &&
                   std::sscanf(argv[i + 1], "%dx%d", &options.windowWidth, &options.windowHeight) ==
                       2 &&
                   options.windowWidth > 0 && options.windowHeight > 0) {
            ++i;
        } else if (!arg.empty() && arg[0] != '-') {
            layouts.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (layouts.empty()) {
        return Usage();
    }
    // Must come before the screenshot test: a headless run without a frame count gets one frame
    // and can save it, while a windowed run with a count of 0 is refused there.
    if (options.headless && loop.maxFrames == 0) {
        loop.maxFrames = 1;  // headless has no window to close
    }
    if (!loop.screenshotPath.empty() && loop.maxFrames == 0) {
        std::fprintf(stderr, "kavro-layout-view: --screenshot needs --frames\n");
        return 2;
    }

    std::string error;
    std::unique_ptr<render::SceneRenderer> renderer =
        render::SceneRenderer::Create(options, &error);
    if (renderer == nullptr) {
        std::fprintf(stderr, "kavro-layout-view: %s\n", error.c_str());
        return 1;
    }
    // Scene::init takes its size from the Director, and that is 0 x 0 without a surface, so the
    // renderer is created first.
    Scene* scene = Scene::Create();
    if (background) {
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetScale9Enabled(true);
        bg->SetAnchorPoint(Vec2(0, 0));
        // The picture is stretched to the scene's content size, so the scene must already have its
        // size here. The anchor at (0, 0) makes the bottom-left corner its reference point.
        bg->SetContentSize(scene->GetContentSize());
        bg->SetColor(Color3B(25, 25, 25));
        scene->AddChild(bg, 0, 0);
    }
    for (const std::string& file : layouts) {
        // The first layout that fails ends the program before anything is run; the ones after it
        // are not tried.
        LayoutNodeResult loaded = LayoutLoader::CreateNode(file);
        if (!loaded.ok()) {
            std::fprintf(stderr, "kavro-layout-view: %s\n", loaded.error.c_str());
            return 1;
        }
        scene->AddChild(loaded.root);
    }
    Director::Instance().RunWithScene(scene);
    const int rc = renderer->Run(loop);
    // The path is printed only after a successful run, and on standard output, apart from the
    // error messages, so a script can pick it up.
    if (rc == 0 && !loop.screenshotPath.empty()) {
        std::printf("%s\n", loop.screenshotPath.c_str());
    }
    return rc;
}
