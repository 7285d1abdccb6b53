// Start-up configuration of the server environment from the configuration and secrets files.
#pragma once

#include <string>

class CConfigFile;

// Applies "server_address" and "server_port" of config (when present) and the "protocol_key"
// of secrets to g_SrvEnv. Returns false with a message naming secretsSource when the key is
// missing or unusable; the key itself never appears in a message.
bool ApplyServerConfiguration(const CConfigFile& config, const CConfigFile& secrets,
                              const std::string& secretsSource, std::string* error);
