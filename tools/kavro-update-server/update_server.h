// A small HTTP server of the version list and the application package, for the demo run and the
// tests of the console's version check and update download.
//
// It serves, from one folder, on 127.0.0.1:
//   GET <version path>          the folder's "version.htm"
//   GET <package path>          the folder's package file (the last part of the package path)
//   GET <package path>.sha256   the package's SHA-256 as sha256sum writes it (unless turned off)
// and can misbehave on purpose (faults), separately for the version list and the package.
//
// Threads: Start, Stop and the setters from any thread; requests are answered on the
// server's own threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavro::update {

enum class Fault {
    kNone,
    kNotFound,     // 404 for the path
    kStall,        // headers never come: the request is held until the server stops
    kCutBody,      // the full length is announced, half of the body sent, the connection closed
    kTrickle,      // the body comes in small pieces with pauses
    kNoLength,     // the body is sent without announcing its length (chunked)
    kWrongDigest,  // (package only) the published digest is that of other bytes
};

// "none", "404", "stall", "cut", "trickle", "no-length", "wrong-digest".
bool ParseFault(const std::string& text, Fault* fault);
const char* FaultName(Fault fault);

struct UpdateServerOptions {
    std::string strFolder;
    std::string strHost = "127.0.0.1";
    int nPort = 0;  // 0: any free port
    std::string strVersionPath = "/pdscrmv3/version.htm";
    std::string strPackagePath = "/crm/KAVRO_MOBILE_V3.1-release.apk";
    bool bPublishDigest = true;
    Fault versionFault = Fault::kNone;
    Fault packageFault = Fault::kNone;
    size_t nTrickleBytes = 4096;  // piece size of kTrickle
    int nTrickleMs = 20;          // pause between pieces
};

class UpdateServer {
  public:
    explicit UpdateServer(UpdateServerOptions options);
    ~UpdateServer();  // stops
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Binds and starts answering; false with a reason when the port cannot be bound.
    bool Start(std::string* error);
    // Releases held requests, stops answering and waits for the server's threads.
    void Stop();
    int Port() const { return m_nPort; }
    // "http://127.0.0.1:PORT"
    std::string BaseUrl() const;
    std::string VersionUrl() const;
    std::string PackageUrl() const;

    void SetVersionFault(Fault fault) { m_versionFault = fault; }
    void SetPackageFault(Fault fault) { m_packageFault = fault; }
    // The paths requested so far, in order.
    std::vector<std::string> Requests() const;

    struct Impl;

  private:
    UpdateServerOptions m_options;
    int m_nPort = 0;
    std::atomic<Fault> m_versionFault;
    std::atomic<Fault> m_packageFault;
    std::unique_ptr<Impl> m_pImpl;
    std::thread m_thread;
};

}  // namespace kavro::update
