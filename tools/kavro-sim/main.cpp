// kavro-sim: the KAVRO server simulator. See README.md for the command line, the data file
// and the control port.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "foundation/config_file.h"
#include "protocol/aes_encrypt.h"
#include "protocol/server_env.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/key_file.h"
#include "tools/kavro-sim/password_hash.h"
#include "tools/kavro-sim/private_files.h"
#include "tools/kavro-sim/server.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/sim_options.h"
#include "tools/kavro-sim/sim_state.h"
#include "tools/kavro-sim/stop_signals.h"

using namespace kavro::sim;

namespace {

// Reads one line from standard input and prints its hash. The prompt and the errors go to stderr,
// so that redirected output holds the hash alone. Input from a pipe or file gets no prompt and no
// terminal changes.
int HashPasswordCommand() {
    const bool tty = ::isatty(STDIN_FILENO) != 0;
    struct termios saved {};
    if (tty) {
        std::fprintf(stderr, "Password: ");
        ::tcgetattr(STDIN_FILENO, &saved);
        struct termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    // The echo comes back before any check can return, so a refused password does not leave the
    // terminal silent. The user's own Enter was not shown, hence the line break.
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    // getline drops only the "\n"; input with "\r\n" line ends would otherwise be hashed with the
    // "\r" as part of the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    if (!got || password.empty()) {
        std::fprintf(stderr, "kavro-sim: no password on standard input\n");
        return 2;
    }
    if (password.find_first_of("&^") != std::string::npos) {
        std::fprintf(stderr,
                     "kavro-sim: a password must not contain '&' or '^' (the console cannot "
                     "send it)\n");
        return 2;
    }
    std::string hash;
    if (!HashPassword(password, &hash)) {
        std::fprintf(stderr, "kavro-sim: the random generator failed\n");
        return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}

// The protocol key: --key-file, else the protocol_key of the secrets file, else the demo key
// file (created on first use). Errors name the option or file the key came from.
bool LoadKey(const SimOptions& options, std::string* key, std::string* error) {
    if (!options.keyFile.empty()) {
        if (!ReadKeyFile(options.keyFile, key, error)) {
            *error = "--key-file: " + *error;
            return false;
        }
        return true;
    }
    if (!options.secretsFile.empty()) {
        CConfigFile secrets;
        std::string reason;
        if (!secrets.LoadSecrets(options.secretsFile, error)) {
            *error = "secrets file (--secrets-file, or secrets_file of --config): " + *error;
            return false;
        }
        if (!secrets.Has("protocol_key")) {
            *error = options.secretsFile + ": protocol_key is missing";
            return false;
        }
        // The reason goes into a string of its own, so that the message can be put together with
        // the file's name in front.
        if (!ValidateProtocolKey(secrets.Get("protocol_key"), &reason)) {
            *error = options.secretsFile + ": " + reason;
            return false;
        }
        *key = secrets.Get("protocol_key");
        return true;
    }
    std::string path;
    if (!DefaultKeyPath(&path, error)) {
        return false;
    }
    struct stat st {};
    // Only a file that does not exist is created. After any other stat failure, such as a folder
    // that may not be searched, ReadKeyFile below gets to report the problem.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // CreateKeyFile refuses to replace a file, so of two simulators starting at once one fails
        // here. Its second stat then finds the other's file and it goes on to read that key. If
        // there is still no file, the error of CreateKeyFile is the one returned.
        if (CreateKeyFile(path, error)) {
            SimLog(
                "created the demo protocol key file %s with a fresh random key; give the "
                "console the same file",
                path.c_str());
        } else if (::stat(path.c_str(), &st) != 0) {
            return false;  // not made by another process meanwhile either
        }
    }
    if (!ReadKeyFile(path, key, error)) {
        *error = "the demo key file (used without --key-file): " + *error +
                 "; or give another file with --key-file FILE";
        return false;
    }
    return true;
}

// Without a secret file the password is empty and the call succeeds; an empty password therefore
// does not mean failure.
bool LoadSftpPassword(const SimOptions& options, std::string* password, std::string* error) {
    password->clear();
    if (options.sftpSecretFile.empty()) {
        return true;
    }
    if (!ReadSecretFile(options.sftpSecretFile, password, error)) {
        *error = "--sftp-secret-file: " + *error;
        return false;
    }
    // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
    // -61, less than 0x20, and be refused as a control character.
    for (unsigned char c : *password) {
        if (c == '&' || c == '^' || c < 0x20) {
            *error = options.sftpSecretFile +
                     ": the SFTP password must not contain '&', '^' or control characters";
            return false;
        }
    }
    return true;
}

// Customers may share a title, so the titles are collected in a set and counted once each.
void LogSummary(const SimData& data, const std::string& path) {
    std::set<std::string> titles;
    size_t history = 0;
    for (const Customer& c : data.customers) {
        titles.insert(c.title);
        history += c.history.size();
    }
    SimLog(
        "data %s: %zu agents, %zu customers under %zu titles, %zu history entries, %zu "
        "consult codes",
        path.c_str(), data.agents.size(), data.customers.size(), titles.size(), history,
        data.consultCodes.size());
}

}  // namespace

// Runs the start-up steps in order and then serves until stopped. The exit status is 2 when the
// options, a password to hash or one of the named files cannot be used, and 1 when the random
// generator, the server or the signal thread fails.
int main(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits the mask: a stop signal is only
    // ever taken by the waiter below, and one sent during start-up waits for it.
    StopSignals::Block();
    ::signal(SIGPIPE, SIG_IGN);
    SimOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.hashPassword) {
        return HashPasswordCommand();
    }
    if (!options.logFile.empty()) {
        const int fd = OpenPrivateAppend(options.logFile, &error);
        FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        // Two calls can fail here: a negative fd means error holds the message, otherwise fdopen
        // failed and errno has the cause.
        if (file == nullptr) {
            std::fprintf(stderr, "kavro-sim: --log-file: %s\n",
                         fd < 0 ? error.c_str() : std::strerror(errno));
            return 2;
        }
        SetSimLogFile(file);
    }
    // The key and the SFTP password are checked before the data is loaded and its summary
    // logged: a start refused for them says nothing about data.
    std::string key;
    std::string sftpPassword;
    if (!LoadKey(options, &key, &error) || !LoadSftpPassword(options, &sftpPassword, &error)) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 2;
    }
    const std::string dataPath = options.dataFile.empty() ? DefaultDataFile() : options.dataFile;
    SimData data;
    if (!LoadDataFile(dataPath, &data, &error)) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 2;
    }
    LogSummary(data, dataPath);
    // The check ends after the key, the SFTP password and the data have been loaded, but before
    // the journal is opened or a port is bound, so it can run beside a serving simulator.
    if (options.check) {
        std::printf("kavro-sim: data file and key file are usable\n");
        return 0;
    }
    CAESEncrypt cipher;
    CAESEncrypt wrongCipher;
    cipher.Initialize(key);
    wrongCipher.Initialize(OtherKey(key));
    const BlockCipher blocks(key);
    // The key text is overwritten only now because both CAESEncrypt objects, OtherKey and the
    // BlockCipher above read it; anything else that needs the key must come before this line.
    key.assign(key.size(), '\0');

    Journal journal;
    if (!options.journalFile.empty() && !journal.Open(options.journalFile, &error)) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 2;
    }
    FaultTable faults;
    for (const auto& [code, fault] : options.faults) {
        faults.Set(code, fault);
        SimLog("fault %s %s", code.c_str(), DescribeFault(fault).c_str());
    }
    // data and sftpPassword are moved from here and must not be read afterwards; LogSummary had to
    // come earlier for that reason.
    SimState state(std::move(data), std::move(sftpPassword));
    // The server gets pointers to the objects above. They are declared before it and so are
    // destroyed after it; keep that order.
    SimServer server(options.server, &state, &faults, &journal, &cipher, &wrongCipher, &blocks);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 1;
    }
    // This comes after Start, which creates the pipe that RequestStop writes to. The byte stays in
    // the pipe, so a stop that arrives before Run is not lost: Run sees it once its loop starts.
    // Declared after server, the object is also destroyed first, while the server its callback
    // uses still exists.
    const StopSignals stopSignals([&server] { server.RequestStop(); });
    if (!stopSignals.Started()) {
        std::fprintf(stderr, "kavro-sim: cannot start the signal thread\n");
        return 1;
    }

    // Start has already bound the sockets, so clients can connect from here on and wait in the
    // backlog until Run accepts them. The port printed is the bound one: with a configured port of
    // 0 it is the number the system chose.
    std::printf("kavro-sim listening %s:%d\n", server.ListenAddress().c_str(), server.Port());
    // A negative control port means there is none.
    if (options.server.controlPort >= 0) {
        std::printf("kavro-sim control 127.0.0.1:%d\n", server.ControlPort());
    }
    // Output to a pipe or file is buffered in blocks, so without the flush a script waiting for
    // these lines might not see them until the simulator exits.
    std::fflush(stdout);
    SimLog("serving on %s:%d", server.ListenAddress().c_str(), server.Port());
    // Blocks this thread, which runs the first event loop, until a stop is requested.
    server.Run();
    SimLog("stopped");
    return 0;
}
