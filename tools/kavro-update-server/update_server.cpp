/*
 * Answers HTTP requests for a version list, a package and the package's SHA-256 from files in one
 * folder, and can spoil the answers on purpose. Start registers the handlers, binds the port, runs
 * the accept loop on its own thread and returns true only after a probe request has been answered.
 * The handlers read the current fault from an atomic for each request, so a setter takes effect
 * while the server runs. The handlers and Stop share a mutex, a condition variable and a stopping
 * flag, through which Stop wakes delayed answers before it joins the thread.
 */
#include "tools/kavro-update-server/update_server.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace kavro::update {

namespace {

struct CFaultName {
    Fault fault;
    const char* name;
};
constexpr CFaultName kFaultNames[] = {
    {Fault::kNone, "none"},
    {Fault::kNotFound, "404"},
    {Fault::kStall, "stall"},
    {Fault::kCutBody, "cut"},
    {Fault::kTrickle, "trickle"},
    {Fault::kNoLength, "no-length"},
    {Fault::kWrongDigest, "wrong-digest"},
};

// False means the file could not be opened, and *data is then left as it was; an empty file gives
// true and an empty string.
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

// Each byte gives two lowercase digits, high half first: 0xaf becomes "af". SHA-256 has 32 bytes,
// so the result has 64 digits.
std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

// "/crm/KAVRO_MOBILE_V3.1-release.apk" gives "KAVRO_MOBILE_V3.1-release.apk"; a path without a
// slash comes back whole, and one that ends in a slash gives an empty string.
std::string LastPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ParseFault(const std::string& text, Fault* fault) {
    for (const CFaultName& f : kFaultNames) {
        if (text == f.name) {
            *fault = f.fault;
            return true;
        }
    }
    return false;
}

// The reverse of ParseFault over the same table; a value that has no row there gives "?".
const char* FaultName(Fault fault) {
    for (const CFaultName& f : kFaultNames) {
        if (f.fault == fault) {
            return f.name;
        }
    }
    return "?";
}

struct UpdateServer::Impl {
    httplib::Server server;
    std::mutex mutex;
    std::condition_variable cv;
    bool bStopping = false;               // guarded by mutex
    std::vector<std::string> vtRequests;  // guarded by mutex

    // Waits up to ms, or until the server stops; true when it is stopping.
    bool Pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        // The flag is tested before the wait as well as after each wakeup, so once the server is
        // stopping a pause returns at once. The mutex is released while waiting, which lets other
        // requests be noted meanwhile.
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return bStopping; });
    }
};

// The fault atomics are set from m_options, not from the moved-from parameter; this works because
// m_options is declared before them and so initialised first. From here on the handlers look at
// the atomics, not at the fault fields of the options.
UpdateServer::UpdateServer(UpdateServerOptions options)
    : m_options(std::move(options)),
      m_versionFault(m_options.versionFault),
      m_packageFault(m_options.packageFault),
      m_pImpl(std::make_unique<Impl>()) {}

// Destroying a std::thread that is still joinable ends the process, and the handlers refer to
// members of this object, so the thread is joined first.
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

bool UpdateServer::Start(std::string* error) {
    Impl& impl = *m_pImpl;
    const UpdateServerOptions& o = m_options;

    // One answer of body under fault.
    auto answer = [&impl, &o](httplib::Response& res, const std::string& body, Fault fault,
                              const char* type) {
        switch (fault) {
            case Fault::kNotFound:
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            case Fault::kStall:
                // Held until the server stops: the client has to give up on its own.
                while (!impl.Pause(1000)) {
                }
                // Reached only when Pause has reported that the server is stopping.
                res.status = 503;
                return;
            case Fault::kCutBody: {
                auto data = std::make_shared<std::string>(body);
                res.set_content_provider(
                    data->size(), type, [data](size_t offset, size_t, httplib::DataSink& sink) {
                        // For a body of 1000 bytes the length announced is 1000; the first call
                        // sends bytes 0 to 499, and the next, at offset 500, returns false, which
                        // aborts the transfer.
                        const size_t half = data->size() / 2;
                        if (offset >= half) {
                            return false;  // the connection closes short of the length
                        }
                        sink.write(data->data() + offset, half - offset);
                        return true;
                    });
                return;
            }
            case Fault::kTrickle: {
                auto data = std::make_shared<std::string>(body);
                res.set_content_provider(
                    data->size(), type,
                    [data, &impl, &o](size_t offset, size_t length, httplib::DataSink& sink) {
                        // The pause comes before each piece, the first included. At the defaults
                        // of 4096 bytes and 20 ms, a body of 1 MiB takes 256 pieces and at least
                        // 5.12 seconds. Returning false when stopping ends the transfer early, so
                        // that Stop need not wait for the rest.
                        if (impl.Pause(o.nTrickleMs)) {
                            return false;
                        }
                        const size_t n = std::min({o.nTrickleBytes, length, data->size() - offset});
                        sink.write(data->data() + offset, n);
                        return true;
                    });
                return;
            }
            case Fault::kNoLength: {
                auto data = std::make_shared<std::string>(body);
                res.set_chunked_content_provider(
                    type, [data](size_t offset, httplib::DataSink& sink) {
                        // Without a length only done() tells the client that the body is complete.
                        // A body of 150000 bytes goes out as 65536, 65536 and 18928 bytes, and the
                        // call after that ends it.
                        if (offset >= data->size()) {
                            sink.done();
                            return true;
                        }
                        const size_t n = std::min<size_t>(64 * 1024, data->size() - offset);
                        sink.write(data->data() + offset, n);
                        return true;
                    });
                return;
            }
            // A wrong digest leaves the body itself intact; the handler of the .sha256 path
            // applies that fault.
            case Fault::kNone:
            case Fault::kWrongDigest:
                res.set_content(body, type);
                return;
        }
    };
    // Called first in the handlers of the three published paths, so requests that end in 404 are
    // recorded too. The lock is needed because requests can be handled on several threads at once.
    auto note = [&impl](const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.vtRequests.push_back(req.path);
    };
    const std::string packageFile = o.strFolder + "/" + LastPart(o.strPackagePath);

    impl.server.Get(o.strVersionPath,
                    [this, answer, note, &o](const httplib::Request& req, httplib::Response& res) {
                        note(req);
                        std::string body;
                        // The file is read anew for each request, so a list replaced in the folder
                        // is served from the next request on.
                        if (!ReadFile(o.strFolder + "/version.htm", &body)) {
                            res.status = 404;
                            return;
                        }
                        answer(res, body, m_versionFault.load(), "text/html");
                    });
    impl.server.Get(o.strPackagePath, [this, answer, note, packageFile](const httplib::Request& req,
                                                                        httplib::Response& res) {
        note(req);
        std::string body;
        if (!ReadFile(packageFile, &body)) {
            res.status = 404;
            return;
        }
        answer(res, body, m_packageFault.load(), "application/vnd.android.package-archive");
    });
    impl.server.Get(
        o.strPackagePath + ".sha256",
        [this, note, packageFile, &o](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::string body;
            // The digest is missing when it is turned off, when the package cannot be read, or
            // when the package itself is set to answer 404. The other package faults leave this
            // answer whole and undelayed.
            if (!o.bPublishDigest || !ReadFile(packageFile, &body) ||
                m_packageFault.load() == Fault::kNotFound) {
                res.status = 404;
                return;
            }
            if (m_packageFault.load() == Fault::kWrongDigest) {
                // The extra bytes are added before hashing, so the published line is well formed
                // but does not match the package.
                body += "tampered";
            }
            res.set_content(Sha256Hex(body) + "  " + LastPart(packageFile) + "\n", "text/plain");
        });

    // Each connection serves one request and is then closed, so no worker stays behind on an idle
    // connection.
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
    // This handler does not call note, so the probe below does not show up in Requests().
    impl.server.Get("/.ready",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    m_thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // Answered only once the accept loop runs, so Stop() can never come before it.
    httplib::Client probe(o.strHost, m_nPort);
    probe.set_connection_timeout(5, 0);
    probe.set_read_timeout(5, 0);
    const auto ready = probe.Get("/.ready");
    if (!ready || ready->status != 204) {
        *error = "the server did not start answering";
        // The thread is already running at this point, so it has to be stopped and joined before
        // failure is reported.
        Stop();
        return false;
    }
    return true;
}

// Does nothing before the thread exists or after it has been joined, so an explicit call followed
// by the destructor's is fine.
void UpdateServer::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        // Setting the flag under the mutex keeps a handler from testing it, missing the
        // notification and then sleeping on. Held handlers must be woken before the join, because
        // the accept loop's thread waits for its workers to finish.
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->bStopping = true;
    }
    m_pImpl->cv.notify_all();
    m_pImpl->server.stop();
    m_thread.join();
}

}  // namespace kavro::update
