/*
 * Runs an HTTP server that hands out a version list, a package, its digest and its signature, and
 * spoils the answers on request. Start loads the key, registers the handlers and lets Listen bind
 * the port and start the accept thread. A handler reads its file anew, loads its fault, applies
 * what concerns a redirect or the content itself and leaves the rest to Answer, which shapes how
 * the body travels. Handlers run on the library's worker threads and share Impl; long waits go
 * through Pause, so Stop can wake them before it joins.
 */
#include "tools/kavro-update-server/update_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kavro::update {

namespace {

// One bit per target, so that a fault can name several: "cut" carries kVersion | kPackage, 1 | 2 =
// 3, and is refused for the digest (4) and the signature (8).
constexpr unsigned kVersion = 1;
constexpr unsigned kPackage = 2;
constexpr unsigned kDigest = 4;
constexpr unsigned kSignature = 8;
constexpr unsigned kAll = kVersion | kPackage | kDigest | kSignature;

struct CFaultInfo {
    Fault fault;
    const char* name;
    unsigned targets;
    const char* help;
};
// Parsing, names and help texts all come from this table, so a new fault needs a row here and a
// case in Answer. The order of the rows is the order of the help.
constexpr CFaultInfo kFaults[] = {
    {Fault::kNone, "none", kAll, "normal answers"},
    {Fault::kNotFound, "404", kAll, "404 Not Found"},
    {Fault::kServerError, "500", kAll, "500 Internal Server Error"},
    {Fault::kDrop, "drop", kAll,
     "the head of a 200 answer, then the connection is closed without a body"},
    {Fault::kStall, "stall", kAll,
     "the request is accepted and never answered (until the server stops)"},
    {Fault::kCutBody, "cut", kVersion | kPackage,
     "the full length is announced, half of the body is sent, the connection is closed"},
    {Fault::kCutNoLength, "cut-no-length", kPackage,
     "no length is announced, half of the body is sent, the connection is closed"},
    {Fault::kTrickle, "trickle", kVersion | kPackage, "the body comes in 4 KiB pieces every 20 ms"},
    {Fault::kSlow, "slow", kPackage, "the body comes at 4 bytes a second"},
    {Fault::kNoLength, "no-length", kVersion | kPackage,
     "the body is sent chunked, without a length (the download shows 0 %)"},
    {Fault::kHugeLength, "huge", kPackage,
     "--huge-length bytes (default 2 GiB) are announced; the package follows, then nothing"},
    {Fault::kRedirectHost, "redirect-host", kPackage,
     "302 to this server under the name localhost: another host to the client"},
    {Fault::kRedirectPort, "redirect-port", kPackage,
     "302 to another port of 127.0.0.1, where nothing listens"},
    {Fault::kRedirectSame, "redirect-same", kPackage,
     "302 to the same host and port, where the package is served"},
    {Fault::kWrong, "wrong", kDigest | kSignature, "that of other bytes than the package's"},
    {Fault::kUppercase, "uppercase", kDigest, "in uppercase hexadecimal"},
};

unsigned Bit(Target target) {
    switch (target) {
        case Target::kVersionList:
            return kVersion;
        case Target::kPackage:
            return kPackage;
        case Target::kDigest:
            return kDigest;
        case Target::kSignature:
            return kSignature;
    }
    return 0;
}

bool ReadFile(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *data = text.str();
    return true;
}

std::string Sha256Hex(const std::string& data, bool upper) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    const char* hexDigits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    // High four bits first: byte 0xaf gives "af". The 32 bytes of SHA-256 become 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += hexDigits[digest[i] >> 4];
        hex += hexDigits[digest[i] & 0x0f];
    }
    return hex;
}

std::string LastPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A port of 127.0.0.1 where nothing listens (bound once, then closed); 0 when none is found.
int UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // Port 0 in the zeroed address lets the kernel choose; bind does not write the choice back, so
    // getsockname fetches it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

bool LoadSigningKey(const std::string& path, std::unique_ptr<EVP_PKEY, PkeyDeleter>* key,
                    std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read the signing key " + path;
        return false;
    }
    key->reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    // PEM_read_PrivateKey returns null for a file it cannot parse. Other key types are refused
    // here because Sign passes no digest, which is how Ed25519 is used.
    if (!*key || EVP_PKEY_id(key->get()) != EVP_PKEY_ED25519) {
        *error =
            path + " is not an Ed25519 private key in PEM (openssl genpkey -algorithm ed25519)";
        return false;
    }
    return true;
}

// The Ed25519 signature of data; empty when signing fails.
std::string Sign(EVP_PKEY* key, const std::string& data) {
    // Ed25519 hashes internally and signs in one call: the digest argument stays null, and the
    // signature has 64 bytes.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(signature), length);
}

// The package file the server offers, in its folder.
std::string PackageFileOf(const UpdateServerOptions& o) {
    // Only the last part of the URL path counts on disk: folder "/srv" and path "/files/app.apk"
    // give "/srv/app.apk".
    return o.strFolder + "/" + LastPart(o.strPackagePath);
}

}  // namespace

// The name must fit the target too: "slow" is accepted for the package and refused for the version
// list. *fault keeps its value on failure.
bool ParseFault(const std::string& text, Target target, Fault* fault) {
    for (const CFaultInfo& f : kFaults) {
        if (text == f.name && (f.targets & Bit(target)) != 0) {
            *fault = f.fault;
            return true;
        }
    }
    return false;
}

const char* FaultName(Fault fault) {
    for (const CFaultInfo& f : kFaults) {
        if (f.fault == fault) {
            return f.name;
        }
    }
    return "?";
}

std::string FaultNames(Target target) {
    std::string names;
    for (const CFaultInfo& f : kFaults) {
        if ((f.targets & Bit(target)) != 0) {
            names += (names.empty() ? "" : ", ") + std::string(f.name);
        }
    }
    return names;
}

std::string FaultHelp() {
    const struct {
        Target target;
        const char* heading;
    } sections[] = {
        {Target::kVersionList, "Faults of the version list (--version-fault FAULT):"},
        {Target::kPackage, "Faults of the package (--package-fault FAULT):"},
        {Target::kDigest, "Faults of the digest, PACKAGE.sha256 (--digest-fault FAULT):"},
        {Target::kSignature, "Faults of the signature, PACKAGE.sig (--signature-fault FAULT):"},
    };
    std::string help;
    for (const auto& section : sections) {
        help += std::string(help.empty() ? "" : "\n") + section.heading + "\n";
        for (const CFaultInfo& f : kFaults) {
            if ((f.targets & Bit(section.target)) != 0) {
                // snprintf cuts a longer line, and its newline with it: beside a name of up to 15
                // characters there is room for 140 characters of help.
                char line[160];
                std::snprintf(line, sizeof line, "  %-15s %s\n", f.name, f.help);
                help += line;
            }
        }
    }
    return help;
}

// State shared by the handlers, which the library runs on several threads, and by Stop. The key
// and the port need no lock because Start sets them before the accept thread exists.
struct UpdateServer::Impl {
    httplib::Server server;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pSigningKey;  // set by Start, read-only afterwards
    int nUnusedPort = 0;                                 // set by Start
    std::mutex mutex;
    std::condition_variable cv;
    bool bStopping = false;               // guarded by mutex
    std::vector<std::string> vtRequests;  // guarded by mutex

    // Waits up to ms, or until the server stops; true when it is stopping.
    bool Pause(int ms) {
        // The predicate is tested before the first wait and after each wake-up, so a stop that
        // came earlier ends the pause at once and a spurious wake-up does not.
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return bStopping; });
    }

    // One answer of body under fault.
    void Answer(httplib::Response& res, const std::string& body, Fault fault, const char* type,
                const UpdateServerOptions& options, int64_t hugeLength) {
        // The content providers below run after the handler has returned, when body no longer
        // exists; they capture this shared copy, which lives as long as the last provider.
        auto data = std::make_shared<std::string>(body);
        switch (fault) {
            case Fault::kNotFound:
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            case Fault::kServerError:
                res.status = 500;
                res.set_content("server error", "text/plain");
                return;
            case Fault::kDrop:
                // The head with the full length is sent before the provider is first asked; its
                // false then makes the library close the connection.
                res.set_content_provider(data->size(), type,
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            // The wait happens in the handler, before a status line is sent, and occupies a worker
            // thread until Stop. Only then is the 503 set.
            case Fault::kStall:
                // Held until the server stops: the client has to give up on its own.
                while (!Pause(1000)) {
                }
                res.status = 503;
                return;
            case Fault::kCutBody:
                res.set_content_provider(
                    data->size(), type, [data](size_t offset, size_t, httplib::DataSink& sink) {
                        // For 1001 bytes half is 500: the first call writes bytes 0 to 499, the
                        // second finds offset 500 and returns false, 501 bytes short of the
                        // announced length.
                        const size_t half = data->size() / 2;
                        if (offset >= half) {
                            return false;  // the connection closes short of the length
                        }
                        sink.write(data->data() + offset, half - offset);
                        return true;
                    });
                return;
            case Fault::kCutNoLength:
                // Without a length the body runs to the end of the connection: half of it then
                // looks like all of it.
                res.set_content_provider(type, [data](size_t offset, httplib::DataSink& sink) {
                    const size_t half = data->size() / 2;
                    if (offset >= half) {
                        sink.done();
                        return true;
                    }
                    sink.write(data->data() + offset, half - offset);
                    return true;
                });
                return;
            case Fault::kTrickle:
            case Fault::kSlow: {
                const bool slow = fault == Fault::kSlow;
                // Only the trickle pace comes from the options. A 10-byte package under kSlow goes
                // out as 4, 4 and 2 bytes, at about 0, 1 and 2 seconds.
                const size_t piece = slow ? 4 : options.nTrickleBytes;
                const int pauseMs = slow ? 1000 : options.nTrickleMs;
                res.set_content_provider(
                    data->size(), type,
                    [data, this, piece, pauseMs](size_t offset, size_t length,
                                                 httplib::DataSink& sink) {
                        // The first piece comes at once, each further one after the pause.
                        if (offset > 0 && Pause(pauseMs)) {
                            return false;
                        }
                        const size_t n = std::min({piece, length, data->size() - offset});
                        sink.write(data->data() + offset, n);
                        return true;
                    });
                return;
            }
            case Fault::kNoLength:
                res.set_chunked_content_provider(
                    type, [data](size_t offset, httplib::DataSink& sink) {
                        if (offset >= data->size()) {
                            sink.done();
                            return true;
                        }
                        // offset counts what was written so far: 150 KiB leave as pieces of 64, 64
                        // and 22 KiB, then done() sends the closing chunk.
                        const size_t n = std::min<size_t>(64 * 1024, data->size() - offset);
                        sink.write(data->data() + offset, n);
                        return true;
                    });
                return;
            case Fault::kHugeLength: {
                // At least 1: a negative number would turn into an enormous size_t.
                const auto huge = static_cast<size_t>(std::max<int64_t>(hugeLength, 1));
                res.set_content_provider(
                    huge, type,
                    [data, this](size_t offset, size_t length, httplib::DataSink& sink) {
                        if (offset >= data->size()) {
                            // Nothing more comes: the client has to give up on its own.
                            while (!Pause(1000)) {
                            }
                            return false;
                        }
                        // length is what remains of the announced size, so a huge length below the
                        // package size cuts the package: 10 bytes announced, 10 sent.
                        sink.write(data->data() + offset, std::min(length, data->size() - offset));
                        return true;
                    });
                return;
            }
            // These have had their effect in the route handlers or, for a request that already
            // followed a redirect, must have none. All that is left is to send the body.
            case Fault::kNone:
            case Fault::kRedirectHost:
            case Fault::kRedirectPort:
            case Fault::kRedirectSame:
            case Fault::kWrong:
            case Fault::kUppercase:
                res.set_content(body, type);
                return;
        }
    }

    // req.path has no query, so a request with "?moved=1" is listed like the plain one. The
    // readiness probe does not pass here and is not listed.
    void Note(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        vtRequests.push_back(req.path);
    }
};

// The faults are copied from m_options, not from options, which has been moved from by then;
// m_options therefore has to be declared before them.
UpdateServer::UpdateServer(UpdateServerOptions options)
    : m_options(std::move(options)),
      m_versionFault(m_options.versionFault),
      m_packageFault(m_options.packageFault),
      m_digestFault(m_options.digestFault),
      m_signatureFault(m_options.signatureFault),
      m_nHugeLength(m_options.nHugeLength),
      m_pImpl(std::make_unique<Impl>()) {}

UpdateServer::~UpdateServer() {
    Stop();
}

std::string UpdateServer::BaseUrl() const {
    return "http://" + m_options.strHost + ":" + std::to_string(m_nPort);
}
std::string UpdateServer::VersionUrl() const {
    return BaseUrl() + m_options.strVersionPath;
}
std::string UpdateServer::PackageUrl() const {
    return BaseUrl() + m_options.strPackagePath;
}

std::vector<std::string> UpdateServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->vtRequests;
}

// What the handlers read without a lock is set, and the routes are registered, before Listen
// starts the accept thread. An unusable key ends the start before the server's port is bound.
bool UpdateServer::Start(std::string* error) {
    const UpdateServerOptions& o = m_options;
    if (!o.strSigningKeyFile.empty() &&
        !LoadSigningKey(o.strSigningKeyFile, &m_pImpl->pSigningKey, error)) {
        return false;
    }
    m_pImpl->nUnusedPort = UnusedLoopbackPort();
    RouteVersionList();
    RoutePackage();
    RouteDigest();
    RouteSignature();
    return Listen(error);
}

// The handler keeps references to Impl and the options; both outlive it because Stop joins the
// accept thread before they are destroyed. version.htm is read on each request, so an edited file
// counts at once; a missing one gives 404 whatever the fault.
void UpdateServer::RouteVersionList() {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;
    impl.server.Get(
        o.strVersionPath, [this, &impl, &o](const httplib::Request& req, httplib::Response& res) {
            impl.Note(req);
            std::string body;
            if (!ReadFile(o.strFolder + "/version.htm", &body)) {
                res.status = 404;
                return;
            }
            impl.Answer(res, body, m_versionFault.load(), "text/html", o, m_nHugeLength.load());
        });
}

void UpdateServer::RoutePackage() {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;
    impl.server.Get(
        o.strPackagePath, [this, &impl, &o](const httplib::Request& req, httplib::Response& res) {
            impl.Note(req);
            std::string body;
            if (!ReadFile(PackageFileOf(o), &body)) {
                res.status = 404;
                return;
            }
            const Fault fault = m_packageFault.load();
            // The redirected request itself is answered with the package.
            const bool redirected =
                req.has_param("moved") || req.get_header_value("Host").rfind("localhost", 0) == 0;
            std::string location;
            // The redirected request is told by its Host for kRedirectHost and by "moved" for
            // kRedirectSame, and then gets the package instead of going round in a circle.
            // kRedirectPort needs no such mark, since its target is another port.
            if (fault == Fault::kRedirectHost) {
                location = "http://localhost:" + std::to_string(m_nPort) + o.strPackagePath;
            } else if (fault == Fault::kRedirectPort) {
                location = "http://" + o.strHost + ":" + std::to_string(impl.nUnusedPort) +
                           o.strPackagePath;
            } else if (fault == Fault::kRedirectSame) {
                location = o.strPackagePath + "?moved=1";
            }
            if (!location.empty() && !redirected) {
                res.status = 302;
                res.set_header("Location", location);
                return;
            }
            impl.Answer(res, body, fault, "application/vnd.android.package-archive", o,
                        m_nHugeLength.load());
        });
}

void UpdateServer::RouteDigest() {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;
    impl.server.Get(o.strPackagePath + ".sha256",
                    [this, &impl, &o](const httplib::Request& req, httplib::Response& res) {
                        impl.Note(req);
                        std::string body;
                        if (!ReadFile(PackageFileOf(o), &body)) {
                            res.status = 404;
                            return;
                        }
                        const Fault fault = m_digestFault.load();
                        // The extra bytes go into the hash only: the digest keeps its form and
                        // length but does not belong to the package served.
                        if (fault == Fault::kWrong) {
                            body += "tampered";
                        }
                        // Hexadecimal digest, two spaces, file name: the line format of sha256sum.
                        // Transfer faults such as kDrop act on this line, not on the package.
                        impl.Answer(res,
                                    Sha256Hex(body, fault == Fault::kUppercase) + "  " +
                                        LastPart(PackageFileOf(o)) + "\n",
                                    fault, "text/plain", o, m_nHugeLength.load());
                    });
}

void UpdateServer::RouteSignature() {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;
    impl.server.Get(o.strPackagePath + ".sig",
                    [this, &impl, &o](const httplib::Request& req, httplib::Response& res) {
                        impl.Note(req);
                        std::string body;
                        if (!impl.pSigningKey || !ReadFile(PackageFileOf(o), &body)) {
                            res.status = 404;
                            return;
                        }
                        const Fault fault = m_signatureFault.load();
                        // The signature is made with the right key but over longer data, so
                        // checking it against the package served fails. Without a key the request
                        // has already ended in 404.
                        if (fault == Fault::kWrong) {
                            body += "tampered";
                        }
                        impl.Answer(res, Sign(impl.pSigningKey.get(), body), fault,
                                    "application/octet-stream", o, m_nHugeLength.load());
                    });
}

bool UpdateServer::Listen(std::string* error) {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;
    // One request per connection: the library closes it after the answer, which is what ends a
    // body sent without a length.
    impl.server.set_keep_alive_max_count(1);
    if (o.nPort == 0) {
        m_nPort = impl.server.bind_to_any_port(o.strHost);
        if (m_nPort <= 0) {
            *error = "cannot bind " + o.strHost;
            return false;
        }
    } else {
        if (!impl.server.bind_to_port(o.strHost, o.nPort)) {
            *error = "cannot bind " + o.strHost + ":" + std::to_string(o.nPort);
            return false;
        }
        m_nPort = o.nPort;
    }
    impl.server.Get("/.ready",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The socket is bound by now, so a port already taken has been reported through error; this
    // thread only accepts, until stop() is called.
    m_thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // Answered only once the accept loop runs, so Stop() can never come before it.
    httplib::Client probe(o.strHost, m_nPort);
    probe.set_connection_timeout(5, 0);
    probe.set_read_timeout(5, 0);
    const auto ready = probe.Get("/.ready");
    if (!ready || ready->status != 204) {
        *error = "the server did not start answering";
        // Joins the thread, so a failed start leaves none running.
        Stop();
        return false;
    }
    return true;
}

// May be called again: once joined, or never started, the thread is not joinable and nothing
// happens. Listen's failure path followed by the destructor counts on this.
void UpdateServer::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        // The flag is set under the mutex, or a handler that has just tested it and is about to
        // sleep would miss the wake-up. The block releases the mutex before the join, because
        // waiting handlers need it to leave Pause.
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->bStopping = true;
    }
    m_pImpl->cv.notify_all();
    m_pImpl->server.stop();
    m_thread.join();
}

}  // namespace kavro::update
