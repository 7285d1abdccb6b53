#include "tools/kavro-sim/sim_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

bool ParseInt(const std::string& text, long min, long max, long* value) {
    if (text.empty() || text.size() > 9 || DigitsOf(text) != text) {
        return false;
    }
    *value = std::stol(text);
    return *value >= min && *value <= max;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string UsageText() {
    return "usage: kavro-sim [options]\n"
           "       kavro-sim --hash-password  < password\n"
           "\n"
           "  --listen ADDR            IPv4 address to listen on (default 127.0.0.1)\n"
           "  --port N                 KAVRO port, 0 picks a free one (default 7108)\n"
           "  --key-file FILE          protocol key file, mode 0600 (default\n"
           "                           ${KAVRO_HOME:-$HOME/.kavro}/demo/protocol.key,\n"
           "                           created with a random key when missing)\n"
           "  --data FILE              data file (default: the bundled seed)\n"
           "  --sftp-secret-file FILE  SFTP password sent in the login reply, mode 0600\n"
           "  --journal FILE           append one JSON line per request to FILE\n"
           "  --control-port N         line-based control port on 127.0.0.1, 0 picks one\n"
           "  --fault CODE:MODE[:ARG]  fault mode for a work code (repeatable)\n"
           "  --idle-ms N              a started request silent this long has ended (300)\n"
           "  --request-timeout-ms N   longest time to receive one request (10000)\n"
           "  --hold-ms N              longest hold of silent/keepopen connections (60000)\n"
           "  --max-connections N      connections served at once (64)\n"
           "  --max-request-bytes N    longest request accepted (65536)\n"
           "  --check                  check the data file and key file, then exit\n"
           "  --hash-password          read a password from stdin, print its hash, exit\n"
           "  --help                   this text\n";
}

bool ParseOptions(int argc, const char* const* argv, SimOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasInline = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        auto next = [&](std::string* out) {
            if (hasInline) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto number = [&](long min, long max, long* out) {
            std::string text;
            if (!next(&text)) {
                return false;
            }
            if (!ParseInt(text, min, max, out)) {
                *error = "option " + arg + " takes a number " + std::to_string(min) + "-" +
                         std::to_string(max) + ", not '" + text + "'";
                return false;
            }
            return true;
        };
        long n = 0;
        ServerConfig& s = options->server;
        if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else if (arg == "--hash-password") {
            options->hashPassword = true;
        } else if (arg == "--check") {
            options->check = true;
        } else if (arg == "--listen") {
            if (!next(&s.listenAddress)) {
                return false;
            }
        } else if (arg == "--port") {
            if (!number(0, 65535, &n)) {
                return false;
            }
            s.port = static_cast<int>(n);
        } else if (arg == "--control-port") {
            if (!number(0, 65535, &n)) {
                return false;
            }
            s.controlPort = static_cast<int>(n);
        } else if (arg == "--key-file") {
            if (!next(&options->keyFile)) {
                return false;
            }
        } else if (arg == "--data") {
            if (!next(&options->dataFile)) {
                return false;
            }
        } else if (arg == "--sftp-secret-file") {
            if (!next(&options->sftpSecretFile)) {
                return false;
            }
        } else if (arg == "--journal") {
            if (!next(&options->journalFile)) {
                return false;
            }
        } else if (arg == "--fault") {
            std::string spec;
            std::string code;
            Fault fault;
            if (!next(&spec) || !ParseFaultSpec(spec, &code, &fault, error)) {
                return false;
            }
            options->faults.emplace_back(code, fault);
        } else if (arg == "--idle-ms") {
            if (!number(1, 600000, &n)) {
                return false;
            }
            s.idleMs = static_cast<int>(n);
        } else if (arg == "--request-timeout-ms") {
            if (!number(1, 3600000, &n)) {
                return false;
            }
            s.requestTimeoutMs = static_cast<int>(n);
        } else if (arg == "--hold-ms") {
            if (!number(0, 3600000, &n)) {
                return false;
            }
            s.holdMs = static_cast<int>(n);
        } else if (arg == "--max-request-bytes") {
            if (!number(64, 1048576, &n)) {
                return false;
            }
            s.maxRequestBytes = static_cast<size_t>(n);
        } else if (arg == "--max-connections") {
            if (!number(1, 4096, &n)) {
                return false;
            }
            s.maxConnections = static_cast<int>(n);
        } else {
            *error = "unknown option '" + std::string(argv[i]) + "' (see --help)";
            return false;
        }
    }
    return true;
}

std::string DefaultDataFile() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        const size_t slash = dir.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string beside = dir.substr(0, slash + 1) + KAVRO_SIM_SEED_NAME;
            if (FileExists(beside)) {
                return beside;
            }
        }
    }
    return KAVRO_SIM_SOURCE_SEED;
}

}  // namespace kavro::sim
