/*
 * Finds, creates and reads the file that holds the shared protocol key, and derives a differing
 * key for tests. CreateKeyFile draws a key with RandomKey and writes it as one line; ReadKeyFile
 * loads such a file and validates it before handing the key over. Failures return false with a
 * text in error, and the caller's key is set only when every check has passed.
 */
#include "tools/kavro-sim/key_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/config_file.h"
#include "protocol/server_env.h"
#include "tools/kavro-sim/private_files.h"

namespace kavro::sim {

namespace {

// Printable ASCII without the blank: '!' (33) to '~' (126), 94 characters.
constexpr int kFirstChar = 33;
constexpr int kCharCount = 94;

// A uniformly drawn key: bytes at or above the largest multiple of 94 are drawn again.
bool RandomKey(std::string* key) {
    key->clear();
    // 256 % 94 is 68, so the limit is 188, or two full runs of 94; taking 188-255 as well would
    // favour the first 68 characters. A byte of 100 gives 33 + 6 = 39.
    constexpr int kLimit = 256 - (256 % kCharCount);
    // Each round offers 32 bytes for 16 places, so one is often enough; the cap of 64 rounds
    // ensures the loop ends.
    for (int rounds = 0; rounds < 64 && key->size() < 16; ++rounds) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            return false;
        }
        for (unsigned char b : bytes) {
            if (b < kLimit && key->size() < 16) {
                *key += static_cast<char>(kFirstChar + b % kCharCount);
            }
        }
    }
    return key->size() == 16;
}

}  // namespace

bool DefaultKeyPath(std::string* path, std::string* error) {
    const char* home = std::getenv("KAVRO_HOME");
    std::string base;
    // An empty variable counts as unset; otherwise the path would start at the root directory.
    if (home != nullptr && *home != '\0') {
        base = home;
    } else {
        const char* user = std::getenv("HOME");
        if (user == nullptr || *user == '\0') {
            *error = "neither KAVRO_HOME nor HOME is set; give --key-file FILE";
            return false;
        }
        base = std::string(user) + "/.kavro";
    }
    *path = base + "/demo/protocol.key";
    return true;
}

bool CreateKeyFile(const std::string& path, std::string* error) {
    std::string key;
    if (!RandomKey(&key)) {
        *error = "the random generator failed; no key file was created";
        return false;
    }
    bool existed = false;
    const bool ok = WriteNewPrivateFile(path, key + "\n", &existed, error);
    key.assign(key.size(), '\0');
    return ok;
}

bool ReadKeyFile(const std::string& path, std::string* key, std::string* error) {
    std::string secret;
    if (!ReadSecretFile(path, &secret, error)) {
        return false;
    }
    std::string reason;
    if (!ValidateProtocolKey(secret, &reason)) {
        *error = path + ": " + reason;
        return false;
    }
    *key = std::move(secret);
    return true;
}

// The length is kept, so the result still fits the cipher: "Az~" becomes "B{" followed by a blank.
std::string OtherKey(const std::string& key) {
    std::string other = key;
    for (char& c : other) {
        // Rotate within printable ASCII (32-126) by one place: every character changes.
        c = static_cast<char>(c >= 126 ? 32 : c + 1);
    }
    return other;
}

}  // namespace kavro::sim
