// The first half of a run: everything that can be refused before the Java host starts.
#include <cstdio>

#include "desktop/runner/desk_run.h"
#include "foundation/config_file.h"
#include "foundation/update_endpoints.h"
#include "protocol/protocol_config.h"

namespace kavro::desk {

int PrepareDesk(const std::vector<std::string>& args, const CDeskEnvironment& env, CDeskRun* run) {
    std::string message;
    switch (ParseDeskOptions(args, env, &run->options, &message)) {
        case EParseResult::kHelp:
            std::fputs(message.c_str(), stdout);
            return kExitOk;
        case EParseResult::kError:
            std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
            return kExitBadInput;
        case EParseResult::kRun:
            break;
    }
    const CDeskOptions& o = run->options;

    if (!o.strScenario.empty()) {
        CScenario scenario;
        if (!LoadScenario(o.strScenario, &scenario, &message)) {
            std::fprintf(stderr, "kavro-desk: scenario refused: %s\n", message.c_str());
            return kExitBadInput;
        }
        run->scenario = std::move(scenario);
    }

    // The key stays in the key file and in the cipher; it is never printed or logged.
    std::string key;
    if (!ReadSecretFile(o.strKeyFile, &key, &message)) {
        std::fprintf(stderr,
                     "kavro-desk: protocol key: %s\n"
                     "  (kavro-sim writes the demo key there on its first start; or give "
                     "--key-file FILE)\n",
                     message.c_str());
        return kExitBadInput;
    }
    for (const auto& [endpointKey, url] : o.mapUpdateEndpoints) {
        SetUpdateEndpoint(endpointKey, url, &message);  // checked when the options were read
    }
    CConfigFile server;
    server.Set("server_port", std::to_string(o.nPort));
    CConfigFile secrets;
    secrets.Set("protocol_key", key);
    key.assign(key.size(), '\0');
    const bool applied = ApplyServerConfiguration(server, secrets, o.strKeyFile, &message);
    secrets = CConfigFile();
    if (!applied) {
        std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
        return kExitBadInput;
    }
    return -1;
}

}  // namespace kavro::desk
