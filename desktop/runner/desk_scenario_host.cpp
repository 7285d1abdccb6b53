#include "desktop/runner/desk_scenario_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace kavro::desk {

double CDeskScenarioHost::NowSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CDeskScenarioHost::SaveScreenshot(const std::string& path, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec) &&
        !std::filesystem::create_directories(parent, ec)) {
        *error = "cannot create " + parent.string() + ": " + ec.message();
        return false;
    }
    return m_Renderer.SaveScreenshot(path, error);
}

void CDeskScenarioHost::RequestBackground(bool background) {
    SDL_Event event{};
    event.type = background ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&event);
}

bool CDeskScenarioHost::StartHostCommand(const std::string& line, std::string* error) {
    if (m_pChannel == nullptr) {
        *error = "no desktop host to give the command to";
        return false;
    }
    if (!m_pChannel->Submit(line)) {
        *error = "the host is still busy with the previous command";
        return false;
    }
    return true;
}

std::optional<std::string> CDeskScenarioHost::TakeHostReply() {
    return m_pChannel != nullptr ? m_pChannel->TakeReply() : std::nullopt;
}

void CDeskScenarioHost::Print(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void CDeskScenarioHost::Report(const std::string& line) {
    std::fprintf(stderr, "kavro-desk: scenario failed: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace kavro::desk
