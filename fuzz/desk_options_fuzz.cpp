// kavro-desk's command line and configuration file on arbitrary input. The input is split at
// zero bytes into arguments; an argument "@config" is replaced by "--config FILE", where FILE
// holds the text after the first "\x01" of the input. The reader either accepts, asks for the
// help, or refuses with a message; accepted values stay within their ranges.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/runner/desk_options.h"

using namespace kavro::desk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string config =
        "/tmp/kavro-desk-options-fuzz-" + std::to_string(::getpid()) + ".conf";
    std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x01');
    {
        std::ofstream out(config, std::ios::binary | std::ios::trunc);
        if (split != std::string::npos) {
            out << input.substr(split + 1);
        }
    }
    input = input.substr(0, split);
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= input.size() && args.size() < 64) {
        const size_t end = input.find('\0', start);
        std::string arg = input.substr(start, end == std::string::npos ? end : end - start);
        if (arg == "@config") {
            args.push_back("--config");
            arg = config;
        }
        args.push_back(arg);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    CDeskEnvironment env;
    env.strKavroHome = "/nonexistent/kavro-home";
    env.strHomeDir = "/nonexistent/home";
    CDeskOptions options;
    std::string message;
    switch (ParseDeskOptions(args, env, &options, &message)) {
        case EParseResult::kRun:
            if (options.nPort < 1 || options.nPort > 65535 || options.nControlPort < -1 ||
                options.nControlPort > 65535 || options.nWindowWidth < 100 ||
                options.nWindowWidth > 8000 || options.nWindowHeight < 100 ||
                options.nWindowHeight > 8000) {
                std::abort();
            }
            (void)JvmOptions(options);
            break;
        case EParseResult::kHelp:
        case EParseResult::kError:
            if (message.empty()) {
                std::abort();
            }
            break;
    }
    ::unlink(config.c_str());
    return 0;
}
