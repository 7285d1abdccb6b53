// kavro-sim's control-port commands on arbitrary lines, against a simulator state seeded with
// a small data set: every line gets an answer that ends with an "ok" or "error" line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/control.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/sim_log.h"

using namespace kavro::sim;

namespace {

// The agent row spans two literals that join into one line, because only the second ends with a
// newline.
const char kData[] =
    "[server]\n"
    "use_record = 1\n"
    "[agents]\n"
    "agent01 | svc01 | 김상담 | sha256$00$"
    "2bd806c97f0e00af1a1fc3328fa763a9269723c8db8fac4f93af71db186d6e90\n"
    "[call_results]\n"
    "1 | 통화성공\n"
    "[consult_codes]\n"
    "0000 | 통화완료\n"
    "[customers]\n"
    "C1 | 제목 | 01012345678 | a | b | c | d\n";

struct World {
    World() {
        SetSimLogQuiet(true);
        SimData data;
        std::string error;
        // A seed text that no longer parses stops the fuzzer at once, rather than letting it run
        // on an empty data set.
        if (!ParseDataText(kData, "fuzz", &data, &error)) {
            __builtin_trap();
        }
        state = new SimState(std::move(data), "");
        cipher.Initialize("Fuzz-Key-0123456");
        // ctx takes the value of state, so state must be created first. It also holds addresses of
        // this object's own members, so a World must not be copied or moved once built.
        ctx = ServeContext{&config, state,   &faults, &journal, &cipher,
                           &cipher, nullptr, nullptr, nullptr};
    }
    ServerConfig config;
    SimState* state = nullptr;
    FaultTable faults;
    Journal journal;
    CAESEncrypt cipher;
    ServeContext ctx{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept for the whole process, so whatever a command changes in state carries
    // over to later inputs.
    static World* world = new World;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);) {
        bool quit = false;
        const std::vector<std::string> answer = ExecuteControl(line, world->ctx, &quit);
        // The empty test comes first because back() on an empty vector is undefined; rfind with
        // position 0 matches only at the start of the last line.
        if (answer.empty() ||
            (answer.back().rfind("ok", 0) != 0 && answer.back().rfind("error", 0) != 0)) {
            __builtin_trap();
        }
    }
    world->faults.ClearAll();
    world->journal.ClearRecent();
    return 0;
}
