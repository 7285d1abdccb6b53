// The second half of a run: the console on the UI thread, in a window or headless.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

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

// SIGINT and SIGTERM: the handler notes the signal and writes it into a pipe; a thread of the
// run, asleep on the pipe, ends the frame loop (which may be asleep itself, for seconds). A
// handler may not take the locks that waking the loop takes, a thread may.
volatile std::sig_atomic_t g_nSignal = 0;
int g_signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int signal) {
    g_nSignal = signal;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Installs the handlers and runs the thread that ends the loop when a signal came; the
// destructor (end of the run) stops and joins it.
class CSignalStop {
  public:
    CSignalStop() {
        if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) {
            g_signalPipe[0] = g_signalPipe[1] = -1;
        }
        m_thread = std::thread([] {
            unsigned char byte = 0;
            while (g_signalPipe[0] >= 0) {
                const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n == 1 && byte != 0) {
                    Director::Instance().End();  // any thread may end the loop
                }
                return;  // a signal, the stop byte, or no pipe
            }
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    // The pipe stays open: a signal that comes while the program ends still finds it.
    ~CSignalStop() {
        const unsigned char stop = 0;
        if (g_signalPipe[1] >= 0) {
            // Fails only when the thread has stopped already (a signal's byte is in the pipe).
            [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &stop, 1);
        }
        m_thread.join();
    }
    CSignalStop(const CSignalStop&) = delete;
    CSignalStop& operator=(const CSignalStop&) = delete;

  private:
    std::thread m_thread;
};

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
// can; a console whose host never finishes the start-up handshake is given kStartupWait. The
// answer is posted to the UI thread (which wakes the loop); the seconds left of the wait, or 0
// once the scenario may start.
constexpr double kStartupWaitSeconds = 15.0;
double StartupWaitLeft() {
    static const auto started = std::chrono::steady_clock::now();
    if (kavro::app::VersionCheckAnswered()) {
        return 0.0;
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return std::max(0.0, kStartupWaitSeconds - waited);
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

    CSignalStop signalStop;
    bool announced = false;
    director.SetFrameCallback([&] {
        renderer->Frame();
        if (g_nSignal != 0) {
            director.End();
            return;
        }
        if (player == nullptr || player->IsFinished()) {
            return;
        }
        if (const double startup = StartupWaitLeft(); startup > 0.0) {
            director.RequestFrameWithin(startup);
            return;
        }
        // The next turn when the script needs it: a step that acted goes on in the next frame,
        // a sleep at its end, a wait at every frame the console runs anyway and at its
        // deadline. The loop sleeps in between, as it does once the script is done.
        PlayBetweenFrames(*player);
        if (!player->IsFinished()) {
            return;
        }
        const bool stay = !o.bHeadless || o.bStay;
        if (!stay || player->QuitRequested() ||
            player->GetState() == CScenarioPlayer::EState::kFailed) {
            director.End();
        } else if (!announced) {
            announced = true;
            scenarioHost.Print(o.bHeadless
                                   ? "kavro-desk: scenario finished; SIGINT or SIGTERM ends it"
                                   : "kavro-desk: scenario finished; close the window to end");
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
