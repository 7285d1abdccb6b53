// A small HTTP server of the version list and the application package, for the demo run and the
// tests of the console's version check and update download.
//
// It serves, from one folder, on 127.0.0.1:
//   GET <version path>          the folder's "version.htm"
//   GET <package path>          the folder's package file (the last part of the package path)
//   GET <package path>.sha256   the package's SHA-256 as sha256sum writes it
//   GET <package path>.sig      the package's Ed25519 signature (64 raw bytes, as openssl pkeyutl
//                               -sign -rawin writes it), when a signing key is given; else 404
// and can misbehave on purpose (faults), separately for each of the four (FaultHelp lists
// which fault each one takes).
//
// Threads: Start, Stop and the setters from any thread; requests are answered on the
// server's own threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavro::update {

enum class Fault {
    kNone,
    kNotFound,      // 404 for the path
    kServerError,   // 500 for the path
    kDrop,          // the head of a 200 answer, then the connection is closed without a body
    kStall,         // headers never come: the request is held until the server stops
    kCutBody,       // the full length is announced, half of the body sent, the connection closed
    kCutNoLength,   // no length announced, half of the body sent, the connection closed
    kTrickle,       // the body comes in small pieces with pauses
    kSlow,          // the body comes at 4 bytes a second
    kNoLength,      // the body is sent without announcing its length (chunked)
    kHugeLength,    // a huge length is announced; the body follows, then nothing more comes
    kRedirectHost,  // 302 to the same server under another name (localhost)
    kRedirectPort,  // 302 to another port of 127.0.0.1
    kRedirectSame,  // 302 to the same host and port, where the body is served
    kWrong,         // (digest, signature) that of other bytes
    kUppercase,     // (digest) in uppercase hexadecimal
};

// What a fault applies to.
enum class Target { kVersionList, kPackage, kDigest, kSignature };

// The fault of that name for target ("none", "404", "cut", ...); false when target takes no
// fault of that name.
bool ParseFault(const std::string& text, Target target, Fault* fault);
const char* FaultName(Fault fault);
// The names target takes, in the order of the help: "none, 404, 500, ...".
std::string FaultNames(Target target);
// Every fault under the heading of each target, with what it does (for --help).
std::string FaultHelp();

struct UpdateServerOptions {
    std::string strFolder;
    std::string strHost = "127.0.0.1";
    int nPort = 0;  // 0: any free port
    std::string strVersionPath = "/pdscrmv3/version.htm";
    std::string strPackagePath = "/crm/KAVRO_MOBILE_V3.1-release.apk";
    // A PEM file with an Ed25519 private key (openssl genpkey -algorithm ed25519): the package's
    // .sig is made with it. Empty: no signature is published.
    std::string strSigningKeyFile;
    Fault versionFault = Fault::kNone;
    Fault packageFault = Fault::kNone;
    Fault digestFault = Fault::kNone;
    Fault signatureFault = Fault::kNone;
    size_t nTrickleBytes = 4096;             // piece size of kTrickle
    int nTrickleMs = 20;                     // pause between pieces
    int64_t nHugeLength = int64_t{2} << 30;  // the length kHugeLength announces (2 GiB)
};

class UpdateServer {
  public:
    explicit UpdateServer(UpdateServerOptions options);
    ~UpdateServer();  // stops
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Reads the signing key, binds and starts answering; false with a reason when the key
    // cannot be read or the port cannot be bound.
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
    void SetDigestFault(Fault fault) { m_digestFault = fault; }
    void SetSignatureFault(Fault fault) { m_signatureFault = fault; }
    void SetHugeLength(int64_t bytes) { m_nHugeLength = bytes; }
    // The paths requested so far, in order.
    std::vector<std::string> Requests() const;

    struct Impl;

  private:
    // The routes Start sets up, one per file the server offers, then the listening thread.
    void RouteVersionList();
    void RoutePackage();
    void RouteDigest();
    void RouteSignature();
    bool Listen(std::string* error);

    UpdateServerOptions m_options;
    int m_nPort = 0;
    std::atomic<Fault> m_versionFault;
    std::atomic<Fault> m_packageFault;
    std::atomic<Fault> m_digestFault;
    std::atomic<Fault> m_signatureFault;
    std::atomic<int64_t> m_nHugeLength;
    std::unique_ptr<Impl> m_pImpl;
    std::thread m_thread;
};

}  // namespace kavro::update
