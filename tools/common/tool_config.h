// The configuration file and the secrets file that every tool reads (README.md, section
// "Configuration").
//
// The configuration file (not secret) names the KAVRO server, the data folder and the secrets
// file; a tool may accept keys of its own beside these. The secrets file holds the protocol key
// and the recording server's account; it must be private to its owner and is never printed.
// Both have the "key = value" format of foundation/config_file.h; an unknown key is refused
// with the file's name, so that a typo does not pass silently.
#pragma once

#include <set>
#include <string>

#include "foundation/config_file.h"

namespace kavro::tools {

// Keys of the configuration file that every tool takes.
extern const std::set<std::string> kCommonConfigKeys;  // server_address, server_port, ...
// Keys a secrets file may hold.
extern const std::set<std::string> kSecretKeys;  // protocol_key, sftp_user, ...

// The common keys of one configuration file, checked; paths are absolute.
struct CToolConfig {
    std::string strFile;         // the file read, empty when none
    std::string strServer;       // server_address, empty when not given
    int nPort = 0;               // server_port, 0 when not given
    std::string strDataDir;      // data_dir, empty when not given
    std::string strSecretsFile;  // secrets_file, empty when not given
};

// The keys a tool takes beside the common ones, and which of them are paths.
struct CToolKeys {
    std::set<std::string> keys;
    std::set<std::string> pathKeys;
};

// Reads path as a configuration file. Keys outside kCommonConfigKeys and own.keys are refused;
// values are checked (a dotted IPv4 address, a port 1-65535, the update's keys as
// foundation/update_endpoints.h says); paths are taken from the file's
// folder and "~/" is homeDir. The whole file is also returned in values (paths expanded), for
// the tool's own keys. False with a message naming the file and the key.
bool LoadToolConfig(const std::string& path, const CToolKeys& own, const std::string& homeDir,
                    CToolConfig* config, CConfigFile* values, std::string* error);

// True for the keys whose values LoadToolConfig takes as paths.
bool IsPathKey(const CToolKeys& own, const std::string& key);

// Reads a secrets file: private to its owner (chmod 600), only the keys of kSecretKeys. False
// with a message naming the file (never a value of it).
bool LoadSecrets(const std::string& path, CConfigFile* secrets, std::string* error);

// value as a path: "~" and "~/..." under homeDir, a relative path under base (when not empty).
std::string ExpandPath(const std::string& value, const std::string& base,
                       const std::string& homeDir);

}  // namespace kavro::tools
