// The second half of a run: the console on the UI thread, in a window or headless.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_lifecycle.h"
#include "app/version_check.h"
#include "desktop/runner/desk_run.h"
#include "desktop/runner/desk_scenario_host.h"
#include "desktop/runner/host_channel.h"
#include "desktop/runner/private_paths.h"
#include "desktop/scenario/scenario_player.h"
#include "engine/debug_log.h"
#include "engine/director.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "foundation/settings_keys.h"
#include "protocol/server_env.h"
#include "ui/kavro_mobile.h"

namespace kavro::desk {

namespace {

namespace fs = std::filesystem;
using engine::Director;
using engine::SettingsStore;

constexpr const char* kSettingsFile = "settings.db";
constexpr const char* kDefaultServer = "127.0.0.1";

// Set by the signal handler, read by the frame callback (UI thread).
volatile std::sig_atomic_t g_nSignal = 0;

extern "C" void OnSignal(int signal) {
    g_nSignal = signal;
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The settings store lives in the data folder, like the phone's own preferences file.
bool OpenSettings(const CDeskOptions& o) {
    std::string message;
    if (!CreatePrivateDirectories(o.strDataDir, &message)) {
        std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
    }
    const std::string path = (fs::path(o.strDataDir) / kSettingsFile).string();
    switch (SettingsStore::Instance().Open(path, &message)) {
        case SettingsStore::OpenResult::kOpened:
        case SettingsStore::OpenResult::kCreated:
            return true;
        case SettingsStore::OpenResult::kReplacedDamaged:
            std::fprintf(stderr, "kavro-desk: %s: %s (started with empty settings)\n", path.c_str(),
                         message.c_str());
            return true;
        case SettingsStore::OpenResult::kFailed:
            break;
    }
    std::fprintf(stderr, "kavro-desk: %s: %s (settings are kept for this run only)\n", path.c_str(),
                 message.c_str());
    return false;
}

// The scene copies the stored server address into the server environment at start-up, as the
// agent left it in the options. An address given to kavro-desk is stored the same way.
void StoreServerAddress(const CDeskOptions& o) {
    SettingsStore& store = SettingsStore::Instance();
    if (!o.strServer.empty()) {
        store.SetStringForKey(S_DB_SERVER_IP, o.strServer);
    } else if (store.GetStringForKey(S_DB_SERVER_IP, "").empty()) {
        store.SetStringForKey(S_DB_SERVER_IP, kDefaultServer);
    }
}

std::string ControlPortText(const CDeskOptions& o) {
    std::ifstream in(fs::path(o.strDataDir) / "control.port");
    std::string port;
    if (o.nControlPort < 0 || !(in >> port)) {
        return "none";
    }
    return "127.0.0.1:" + port;
}

// A scenario acts on the screens once the start-up version check has answered, as the agent
// can; a console whose host never finishes the start-up handshake is given kStartupWait.
bool StartupAnswered() {
    constexpr auto kStartupWait = std::chrono::seconds(15);
    static const auto started = std::chrono::steady_clock::now();
    return kavro::app::VersionCheckAnswered() ||
           std::chrono::steady_clock::now() - started > kStartupWait;
}

}  // namespace

int RunDesk(CDeskRun& run) {
    const CDeskOptions& o = run.options;
    if (!o.bVerbose) {
        engine::SetDebugToStderr(false);
    }
    OpenSettings(o);
    StoreServerAddress(o);

    engine::render::RendererOptions view;
    view.headless = o.bHeadless;
    view.windowWidth = o.nWindowWidth;
    view.windowHeight = o.nWindowHeight;
    view.title = AppLifecycle::kSurfaceName;
    view.designResolution = engine::Size(AppLifecycle::kDesignWidth, AppLifecycle::kDesignHeight);
    std::string error;
    // Before the scene: labels are measured with the renderer's font.
    std::unique_ptr<engine::render::SceneRenderer> renderer =
        engine::render::SceneRenderer::Create(view, &error);
    if (renderer == nullptr) {
        std::fprintf(stderr, "kavro-desk: cannot open the %s: %s\n",
                     o.bHeadless ? "headless renderer" : "window", error.c_str());
        return kExitStartFailed;
    }

    // The host's native initialisation hook, then the launch as the engine does it.
    AppLifecycle* app = CreateAppLifecycle();
    if (!app->Launch()) {
        std::fprintf(stderr, "kavro-desk: the console did not start: %s\n",
                     kavro_mobile::StartupError().c_str());
        return kExitStartFailed;
    }
    Director& director = Director::Instance();
    // Workers and host threads may still reach the scene while the process ends; the extra
    // reference keeps it alive past the end of the frame loop (the process ends right after).
    if (engine::Scene* scene = director.GetRunningScene()) {
        scene->Retain();
    }

    std::unique_ptr<CHostChannel> channel = CHostChannel::Open(&error);
    if (channel == nullptr) {
        std::fprintf(stderr, "kavro-desk: no host control: %s\n", error.c_str());
    }
    std::printf("kavro-desk: server %s:%d, data %s, host control %s%s\n",
                SettingsStore::Instance().GetStringForKey(S_DB_SERVER_IP, "").c_str(),
                g_SrvEnv.GetPort(), o.strDataDir.c_str(), ControlPortText(o).c_str(),
                o.bHeadless ? ", headless" : "");
    std::fflush(stdout);

    CDeskScenarioHost scenarioHost(*renderer, channel.get());
    std::unique_ptr<CScenarioPlayer> player;
    if (run.scenario) {
        player = std::make_unique<CScenarioPlayer>(std::move(*run.scenario), scenarioHost,
                                                   o.strOutputDir);
        run.scenario.reset();
    }

    InstallSignalHandlers();
    bool announced = false;
    director.SetFrameCallback([&] {
        renderer->Frame();
        if (g_nSignal != 0) {
            director.End();
            return;
        }
        if (player == nullptr || player->IsFinished() || !StartupAnswered()) {
            return;
        }
        player->Tick(director.GetRunningScene());
        if (!player->IsFinished()) {
            // A running script checks its waits every frame, as a person watching would; the
            // loop sleeps again once the script is done.
            director.RequestFrame();
            return;
        }
        if (o.bHeadless || player->QuitRequested() ||
            player->GetState() == CScenarioPlayer::EState::kFailed) {
            director.End();
        } else if (!announced) {
            announced = true;
            scenarioHost.Print("kavro-desk: scenario finished; close the window to end");
        }
    });
    director.MainLoop();

    if (g_nSignal != 0) {
        std::fprintf(stderr, "kavro-desk: ended by signal %d\n", static_cast<int>(g_nSignal));
        return 128 + static_cast<int>(g_nSignal);
    }
    if (player == nullptr) {
        return kExitOk;
    }
    if (!player->IsFinished()) {
        // The console (or the window) ended before the script did.
        player->EndedEarly();
    }
    return player->ExitCode();
}

}  // namespace kavro::desk
