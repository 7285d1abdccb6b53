/*
 * Copies the protocol key, server address and port from the parsed files into g_SrvEnv. The key is
 * required and comes first, so without a usable one neither address nor port is touched. The error
 * pointer may be null.
 */
#include "protocol/protocol_config.h"

#include "foundation/config_file.h"
#include "protocol/server_env.h"

bool ApplyServerConfiguration(const CConfigFile& config, const CConfigFile& secrets,
                              const std::string& secretsSource, std::string* error) {
    if (!secrets.Has("protocol_key")) {
        if (error) {
            *error = secretsSource + ": protocol_key is missing";
        }
        return false;
    }
    std::string keyError;
    if (!g_SrvEnv.SetProtocolKey(secrets.Get("protocol_key"), &keyError)) {
        if (error) {
            *error = secretsSource + ": " + keyError;
        }
        return false;
    }
    if (config.Has("server_address")) {
        g_SrvEnv.SetAddress(config.Get("server_address"));
    }
    const int port = config.GetInt("server_port", 0);
    // Checked only when the entry exists, since the default 0 of an absent one would fail the
    // range.
    if (config.Has("server_port")) {
        if (port < 1 || port > 65535) {
            if (error) {
                *error = "server_port must be 1-65535";
            }
            return false;
        }
        g_SrvEnv.SetPort(port);
    }
    return true;
}
