/*
 * Registers the current application object and turns the host's start, background and foreground
 * calls into calls of its virtual handlers.
 */
#include "engine/application.h"

#include "engine/director.h"

namespace kavro::engine {

namespace {
Application* g_pApplication = nullptr;  // UI thread
}  // namespace

Application::Application() {
    g_pApplication = this;
}

Application::~Application() {
    // Cleared only when it still points here, so destroying an older object leaves a newer one
    // registered.
    if (g_pApplication == this) {
        g_pApplication = nullptr;
    }
}

Application* Application::GetInstance() {
    return g_pApplication;
}

void Application::initGLContextAttrs() {}

bool Application::Launch() {
    initGLContextAttrs();
    return applicationDidFinishLaunching();
}

int Application::Run() {
    if (!Launch()) {
        return 1;
    }
    return Director::Instance().MainLoop();
}

void Application::EnterBackground() {
    Director::Instance().GetTouchDispatcher().CancelAll();
    applicationDidEnterBackground();
}

void Application::EnterForeground() {
    applicationWillEnterForeground();
}

}  // namespace kavro::engine
