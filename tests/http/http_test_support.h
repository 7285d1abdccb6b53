// Small helpers shared by the HTTP tests: a scratch folder, file checks and a bounded wait
// that drains the UI-thread queue the way the frame loop would.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/ui_thread_queue.h"

namespace kavro::test {

class ScratchDir {
  public:
    ScratchDir() {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "kavro-http-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) != nullptr) {
            m_path = strTemplate;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }

  private:
    std::filesystem::path m_path;
};

inline bool FileExists(const std::string& strPath) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(strPath, ec));
}

inline std::string ReadWholeFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWholeFile(const std::string& strPath, const std::string& strData) {
    std::ofstream(strPath, std::ios::binary) << strData;
}

// Runs the UI-thread queue until done() holds or the limit passes; returns done().
inline bool DrainUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto tEnd = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < tEnd) {
        engine::UiThreadQueue::Instance().RunPending();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engine::UiThreadQueue::Instance().RunPending();
    return done();
}

}  // namespace kavro::test
