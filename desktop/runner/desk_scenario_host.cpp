#include "desktop/runner/desk_scenario_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "desktop/runner/private_paths.h"
#include "engine/ui_thread_queue.h"
#include "foundation/session_globals.h"
#include "protocol/login_process.h"

namespace kavro::desk {

double CDeskScenarioHost::NowSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A screenshot shows what the agent saw (customer names and numbers): its folders are created
// 0700 and the file 0600 before the renderer writes it.
bool CDeskScenarioHost::SaveScreenshot(const std::string& path, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which CreatePrivateDirectories would refuse, so the
    // step is skipped.
    if (!parent.empty() && !CreatePrivateDirectories(parent.string(), error)) {
        return false;
    }
    return PreparePrivateFile(path, error) && m_Renderer.SaveScreenshot(path, error);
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
    // Submit refuses until the previous reply has been taken, even when that command has already
    // finished.
    if (!m_pChannel->Submit(line)) {
        *error = "the host is still busy with the previous command";
        return false;
    }
    return true;
}

std::optional<std::string> CDeskScenarioHost::TakeHostReply() {
    return m_pChannel != nullptr ? m_pChannel->TakeReply() : std::nullopt;
}

CDeskScenarioHost::~CDeskScenarioHost() {
    // Destroying a joinable std::thread ends the program, and the worker still writes to this
    // object's members.
    if (m_Logout.joinable()) {
        m_Logout.join();
    }
}

bool CDeskScenarioHost::StartServerLogout(std::string* error) {
    if (m_Logout.joinable()) {
        *error = "a logout is still under way";
        return false;
    }
    const std::string token = g_strToken.Get();
    if (token.empty()) {
        std::lock_guard<std::mutex> lock(m_LogoutMutex);
        m_LogoutResult = CLogoutResult{true, "no session was opened"};
        return true;
    }
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = g_strUserID.Get();
    logout.m_LoginInfo.m_strSvcID = g_strSVCID.Get();
    logout.m_LoginInfo.m_strAgentNm = g_strAgentNm.Get();
    logout.m_strToken = token;
    logout.m_strConnectSec = "0";
    logout.m_bLogin = false;
    const std::string who = logout.m_LoginInfo.m_strUserID;
    m_Logout = std::thread([this, logout, who]() mutable {
        CLogoutResult result;
        if (logout.Query(false)) {
            result = {true,
                      "agent " + who + " logged out on the server, result " + logout.m_strResult};
        } else {
            result = {false, logout.m_strError.empty() ? "the reply could not be read"
                                                       : logout.m_strError};
        }
        {
            std::lock_guard<std::mutex> lock(m_LogoutMutex);
            m_LogoutResult = result;
        }
        kavro::engine::UiThreadQueue::Instance().Wake();  // the scenario looks at once
    });
    return true;
}

std::optional<IScenarioHost::CLogoutResult> CDeskScenarioHost::TakeServerLogoutResult() {
    std::optional<CLogoutResult> result;
    {
        std::lock_guard<std::mutex> lock(m_LogoutMutex);
        result.swap(m_LogoutResult);
    }
    // The no-session result comes without a thread, hence the check. Otherwise the worker has
    // already stored its result, and the join waits only for it to exit.
    if (result && m_Logout.joinable()) {
        m_Logout.join();
    }
    return result;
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
