// The scenario player's view of a running kavro-desk: the renderer's screenshots and lifecycle
// events, the desktop host's control channel, stdout and stderr.
#pragma once

#include <mutex>
#include <optional>
#include <thread>

#include "desktop/runner/host_channel.h"
#include "desktop/scenario/scenario_host.h"
#include "engine/render/scene_renderer.h"

namespace kavro::desk {

class CDeskScenarioHost : public IScenarioHost {
  public:
    // channel may be nullptr (no host to talk to); both must outlive this object.
    CDeskScenarioHost(engine::render::SceneRenderer& renderer, CHostChannel* channel)
        : m_Renderer(renderer), m_pChannel(channel) {}
    // Waits for a logout still under way (bounded by the exchange's time limits).
    ~CDeskScenarioHost() override;
    CDeskScenarioHost(const CDeskScenarioHost&) = delete;
    CDeskScenarioHost& operator=(const CDeskScenarioHost&) = delete;

    double NowSeconds() const override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;
    // Posts the event the platform sends when the application leaves or regains the screen;
    // the renderer delivers it with the next frame's events, as it does a minimised window.
    void RequestBackground(bool background) override;
    bool IsInBackground() const override { return m_Renderer.IsInBackground(); }
    bool StartHostCommand(const std::string& line, std::string* error) override;
    std::optional<std::string> TakeHostReply() override;
    // The logout request ("1002") on a thread of its own, with the identity and token of the
    // console's session (no token: nothing to end).
    bool StartServerLogout(std::string* error) override;
    std::optional<CLogoutResult> TakeServerLogoutResult() override;
    void Print(const std::string& line) override;
    void Report(const std::string& line) override;

  private:
    engine::render::SceneRenderer& m_Renderer;  // UI thread
    CHostChannel* m_pChannel;                   // UI thread
    std::thread m_Logout;                       // started and joined on the UI thread
    std::mutex m_LogoutMutex;
    std::optional<CLogoutResult> m_LogoutResult;  // guarded by m_LogoutMutex
};

}  // namespace kavro::desk
