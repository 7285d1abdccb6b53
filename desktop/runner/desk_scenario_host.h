// The scenario player's view of a running kavro-desk: the renderer's screenshots and lifecycle
// events, the desktop host's control channel, stdout and stderr.
#pragma once

#include "desktop/runner/host_channel.h"
#include "desktop/scenario/scenario_host.h"
#include "engine/render/scene_renderer.h"

namespace kavro::desk {

class CDeskScenarioHost : public IScenarioHost {
  public:
    // channel may be nullptr (no host to talk to); both must outlive this object.
    CDeskScenarioHost(engine::render::SceneRenderer& renderer, CHostChannel* channel)
        : m_Renderer(renderer), m_pChannel(channel) {}

    double NowSeconds() const override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;
    // Posts the event the platform sends when the application leaves or regains the screen;
    // the renderer delivers it with the next frame's events, as it does a minimised window.
    void RequestBackground(bool background) override;
    bool IsInBackground() const override { return m_Renderer.IsInBackground(); }
    bool StartHostCommand(const std::string& line, std::string* error) override;
    std::optional<std::string> TakeHostReply() override;
    void Print(const std::string& line) override;
    void Report(const std::string& line) override;

  private:
    engine::render::SceneRenderer& m_Renderer;  // UI thread
    CHostChannel* m_pChannel;                   // UI thread
};

}  // namespace kavro::desk
