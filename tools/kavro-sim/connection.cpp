#include "tools/kavro-sim/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

#include "tools/kavro-sim/framing.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
    return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
}

// Sleeps ms unless the server stops first; false when it did.
bool PauseUnlessStopped(int stopFd, int ms) {
    struct pollfd p {
        stopFd, POLLIN, 0
    };
    while (true) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n == 0;
    }
}

// Keeps a connection open without answering until the client closes it, the hold limit
// passes or the server stops. Whatever the client sends meanwhile is read and dropped.
void Hold(int fd, int stopFd, int holdMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(holdMs);
    char scratch[4096];
    while (true) {
        bool stopped = false;
        if (!WaitReadable(fd, stopFd, MsUntil(until), &stopped)) {
            return;
        }
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return;
        }
    }
}

// Ends the reply (FIN after the data) and reads away unread input first, so that closing
// does not reset the connection before the client has read the reply.
void CloseAfterReply(int fd) {
    ::shutdown(fd, SHUT_WR);
    char scratch[4096];
    for (int i = 0; i < 64; ++i) {
        if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) {
            break;
        }
    }
    ::close(fd);
}

bool HasPendingInput(int fd) {
    struct pollfd p {
        fd, POLLIN, 0
    };
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

enum class ReadEnd { kFrame, kNothing, kOversize, kStopped, kError };

// Reads until the bytes form a whole request, the client goes idle or closes, or a limit
// passes. *frame holds the final classification.
ReadEnd ReadRequest(int fd, const ServeContext& ctx, std::string* wire, Frame* frame) {
    const ServerConfig& cfg = *ctx.config;
    const auto deadline = Clock::now() + std::chrono::milliseconds(cfg.requestTimeoutMs);
    auto lastByte = Clock::now();
    char buffer[16384];
    while (true) {
        *frame = EvaluateFrame(*wire, *ctx.cipher, false);
        if (frame->state == FrameState::kComplete && !HasPendingInput(fd)) {
            return ReadEnd::kFrame;
        }
        if (frame->state != FrameState::kComplete && frame->state != FrameState::kNeedMore) {
            return ReadEnd::kFrame;  // wrong from the start: no need to wait for the rest
        }
        int waitMs = MsUntil(deadline);
        if (!wire->empty()) {
            waitMs = std::min(waitMs, MsUntil(lastByte + std::chrono::milliseconds(cfg.idleMs)));
        }
        bool stopped = false;
        if (waitMs <= 0 || !WaitReadable(fd, ctx.stopFd, waitMs, &stopped)) {
            if (stopped) {
                return ReadEnd::kStopped;
            }
            if (waitMs > 0) {
                continue;  // poll woke early; the loop measures again
            }
            if (wire->empty()) {
                return ReadEnd::kNothing;
            }
            *frame = EvaluateFrame(*wire, *ctx.cipher, true);
            return ReadEnd::kFrame;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            wire->append(buffer, static_cast<size_t>(n));
            lastByte = Clock::now();
            if (wire->size() > cfg.maxRequestBytes) {
                return ReadEnd::kOversize;
            }
            continue;
        }
        if (n == 0) {
            if (wire->empty()) {
                return ReadEnd::kNothing;
            }
            *frame = EvaluateFrame(*wire, *ctx.cipher, true);
            return ReadEnd::kFrame;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            continue;
        }
        return ReadEnd::kError;
    }
}

std::string MakeBadHex(std::string hex) {
    bool changed = false;
    for (char& c : hex) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            changed = true;
        }
    }
    if (!changed && !hex.empty()) {
        hex[0] = 'G';
    }
    return hex;
}

// Sends the reply as the fault (if any) says. False when the connection broke.
bool Transmit(int fd, const std::string& hex, const Fault* fault, const ServeContext& ctx) {
    if (fault == nullptr) {
        return SendAll(fd, hex.data(), hex.size());
    }
    if (fault->mode == FaultMode::kSplit) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const size_t parts = static_cast<size_t>(fault->number);
        const size_t chunk = std::max<size_t>(1, (hex.size() + parts - 1) / parts);
        for (size_t at = 0; at < hex.size(); at += chunk) {
            if (at > 0 && !PauseUnlessStopped(ctx.stopFd, ctx.config->splitGapMs)) {
                return false;
            }
            if (!SendAll(fd, hex.data() + at, std::min(chunk, hex.size() - at))) {
                return false;
            }
        }
        return true;
    }
    if (fault->mode == FaultMode::kPartial) {
        size_t n = hex.size() / 2;
        if (n % 32 == 0 && n + 1 < hex.size()) {
            ++n;  // never a whole number of cipher blocks by default
        }
        if (fault->number >= 0) {
            n = std::min(hex.size(), static_cast<size_t>(fault->number));
        }
        return SendAll(fd, hex.data(), n);
    }
    return SendAll(fd, hex.data(), hex.size());
}

std::string Describe(const WorkCodeInfo* info, const std::string& code) {
    return info != nullptr ? code + " " + info->name : code.empty() ? "request" : code;
}

}  // namespace

bool WaitReadable(int fd, int stopFd, int ms, bool* stopped) {
    *stopped = false;
    struct pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        const int n = ::poll(p, 2, ms);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        if (p[1].revents != 0) {
            *stopped = true;
            return false;
        }
        return true;
    }
}

bool SendAll(int fd, const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

enum class Action { kReply, kNoReply, kAbort };

// Decides what a request that has been read gets: a reply (set in *reply), no reply (a
// "silent" or "close" fault), or nothing at all because the server is stopping.
Action Decide(ReadEnd end, const Frame& frame, const ServeContext& ctx, JournalEntry* entry,
              Reply* reply, std::optional<Fault>* fault) {
    if (end == ReadEnd::kOversize) {
        *reply = CodeReply("9900", "request larger than " +
                                       std::to_string(ctx.config->maxRequestBytes) + " bytes");
        return Action::kReply;
    }
    if (frame.state != FrameState::kComplete) {
        const bool keyProblem =
            frame.state == FrameState::kWrongKey || frame.state == FrameState::kIncomplete;
        *reply = CodeReply(keyProblem ? "9901" : "9900", FrameStateName(frame.state));
        if (frame.state == FrameState::kIncomplete) {
            std::vector<std::string> pieces = Split(frame.plain, '&');
            for (std::string& piece : pieces) {
                piece = TrimBlanks(piece);
            }
            entry->request = pieces;
        }
        return Action::kReply;
    }
    std::vector<std::string> pieces;
    SplitPieces(*frame.info, frame.plain, &pieces);
    entry->request = pieces;
    *fault = ctx.faults->Find(frame.code);
    const FaultMode mode = *fault ? (*fault)->mode : FaultMode::kResult;
    if (*fault) {
        entry->fault = DescribeFault(**fault);
    }
    if (*fault && mode == FaultMode::kDelay &&
        !PauseUnlessStopped(ctx.stopFd, static_cast<int>((*fault)->number))) {
        return Action::kAbort;
    }
    if (*fault && (mode == FaultMode::kSilent || mode == FaultMode::kClose)) {
        return Action::kNoReply;
    }
    if (*fault && mode == FaultMode::kResult) {
        *reply = CodeReply((*fault)->arg, "result forced by fault");
    } else {
        *reply = ctx.state->Handle(frame.code, pieces);
    }
    return Action::kReply;
}

// The reply as hexadecimal text, under the wrong key or spoiled when the fault says so.
std::string Encode(const Reply& reply, const Fault* fault, const ServeContext& ctx,
                   Reply* sentReply) {
    *sentReply = reply;
    const bool wrongKey = fault != nullptr && fault->mode == FaultMode::kWrongKey;
    std::string hex;
    try {
        hex = (wrongKey ? ctx.wrongCipher : ctx.cipher)->Encrypt(Join(reply.fields, "&"));
    } catch (const CAESException& e) {
        *sentReply = CodeReply("9900", std::string("reply not encryptable: ") + e.what());
        hex = ctx.cipher->Encrypt(Join(sentReply->fields, "&"));
    }
    if (fault != nullptr && fault->mode == FaultMode::kBadHex) {
        hex = MakeBadHex(hex);
    }
    return hex;
}

}  // namespace

void ServeConnection(int fd, const std::string& peer, const ServeContext& ctx) {
    struct timeval tv {};
    tv.tv_sec = 5;  // a client that stops reading cannot hold a thread for long
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    std::string wire;
    Frame frame;
    const ReadEnd end = ReadRequest(fd, ctx, &wire, &frame);
    if (end == ReadEnd::kStopped || end == ReadEnd::kError) {
        ::close(fd);
        return;
    }
    if (end == ReadEnd::kNothing) {
        SimLog("connection from %s closed without a request", peer.c_str());
        ::close(fd);
        return;
    }

    JournalEntry entry;
    entry.time = LocalIsoMillis();
    entry.peer = peer;
    entry.code = frame.code;
    Reply decided;
    std::optional<Fault> fault;
    const Action action = Decide(end, frame, ctx, &entry, &decided, &fault);
    const std::string what = Describe(frame.info, frame.code);
    if (action == Action::kAbort) {
        ::close(fd);
        return;
    }
    if (action == Action::kNoReply) {
        entry.note = "no reply (fault)";
        ctx.journal->Record(entry);
        SimLog("%s from %s: no reply [fault %s]", what.c_str(), peer.c_str(), entry.fault.c_str());
        if (fault->mode == FaultMode::kSilent) {
            Hold(fd, ctx.stopFd, ctx.config->holdMs);
        }
        ::close(fd);
        return;
    }

    const Fault* sendFault = fault ? &*fault : nullptr;
    Reply reply;
    const std::string hex = Encode(decided, sendFault, ctx, &reply);
    const bool sent = Transmit(fd, hex, sendFault, ctx);

    entry.result = reply.Result();
    entry.reply = reply.fields;
    entry.note = reply.note + (sent ? "" : " (client gone before the reply was sent)");
    ctx.journal->Record(entry);
    const std::string faultText = entry.fault.empty() ? "" : " [fault " + entry.fault + "]";
    SimLog("%s from %s: %s%s%s%s", what.c_str(), peer.c_str(), reply.Result().c_str(),
           reply.note.empty() ? "" : ", ", reply.note.c_str(), faultText.c_str());

    if (sent && sendFault != nullptr && sendFault->mode == FaultMode::kKeepOpen) {
        Hold(fd, ctx.stopFd, ctx.config->holdMs);
    }
    CloseAfterReply(fd);
}

}  // namespace kavro::sim
