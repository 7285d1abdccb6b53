#include "app/app_lifecycle.h"

#include "app/features.h"

#include <memory>

#include "engine/debug_log.h"
#include "engine/director.h"
#include "engine/surface.h"
#include "foundation/app_log.h"
#include "ui/deferred_actions.h"
#include "ui/kavro_mobile.h"

using namespace kavro::engine;

namespace {

std::unique_ptr<AppLifecycle>& Instance() {
    static std::unique_ptr<AppLifecycle> instance;  // UI thread
    return instance;
}

}  // namespace

AppLifecycle* CreateAppLifecycle() {
    DebugLog("main: native application start");
    // Made before the old instance is released, so an allocation that throws here leaves the
    // previous one in place.
    auto next = std::make_unique<AppLifecycle>();
    Instance().reset();  // the previous instance goes first, so only one exists afterwards
    Instance() = std::move(next);
    return Instance().get();
}

void DestroyAppLifecycle() {
    Instance().reset();
}

AppLifecycle::~AppLifecycle() {
    kavro::app::RemoveFeatures();
}

void AppLifecycle::initGLContextAttrs() {
    // Four 8-bit channels make a 32-bit colour pixel; 24 depth bits and 8 stencil bits fill
    // another 32.
    SurfaceAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    attributes.multisamplingCount = 0;
    Surface::SetAttributes(attributes);
}

bool AppLifecycle::applicationDidFinishLaunching() {
    Director& director = Director::Instance();
    // A surface that is already there is kept and just gets the design size again.
    if (director.GetSurface() == nullptr) {
        director.SetSurface(Surface::Create(kSurfaceName));
    }
    director.GetSurface()->SetDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                   ResolutionPolicy::kShowAll);
    director.SetDisplayStats(false);
    director.SetAnimationInterval(kFrameInterval);

    // Every feature into its seams, before the scene that calls them exists.
    kavro::app::InstallFeatures();
    kavro_mobile* scene = kavro_mobile::createScene();
    if (scene == nullptr) {
        // Starting without the screens would show nothing the agent could use.
        AddLog("AppLifecycle: the main scene could not be created: %s",
               kavro_mobile::StartupError().c_str());
        DebugLog("AppLifecycle: the main scene could not be created: %s",
                 kavro_mobile::StartupError().c_str());
        return false;
    }
    director.RunWithScene(scene);
    return true;
}

void AppLifecycle::applicationDidEnterBackground() {
    Director::Instance().StopAnimation();
    kavro::ui::SetBackground(true);
}

void AppLifecycle::applicationWillEnterForeground() {
    Director::Instance().StartAnimation();
    // The flag is cleared before the replay, so the replayed actions run with the program marked
    // as in the foreground.
    kavro::ui::SetBackground(false);
    kavro::ui::RunDeferredActions();
}
