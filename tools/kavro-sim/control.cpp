/*
 * Answers text commands sent over a TCP connection. ServeControl admits or refuses a socket and
 * hands it to a ControlSession, which gathers bytes, cuts them into lines and passes each line to
 * ExecuteControl. That function reads or changes the fault table, journal and login state reached
 * through ServeContext, and its lines are joined into one reply. A session has either a read or a
 * write pending, not both, and the pending handler's shared pointer keeps it alive. Once no
 * handler holds it, the session is destroyed, which closes the socket and lowers the shared count
 * of open sessions.
 */
#include "tools/kavro-sim/control.h"

#include <memory>
#include <sstream>

#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

// Limit for the unfinished line left in m_pending, tested after the complete lines have been taken
// out.
constexpr size_t kMaxLine = 4096;

// Splits on runs of whitespace, so a word is never empty and a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

const char* kHelp[] = {
    "help                      this list",
    "ping                      answers ok pong",
    "fault CODE MODE [ARG]     CODE 1001-1017 or *; MODE result CODE | delay MS | silent |",
    "                          keepopen | split [N] | partial [N] | close | badhex | wrongkey",
    "clear [CODE]              removes the fault of CODE, or every fault",
    "faults                    lists the active faults",
    "journal [N]               the last N journal lines (all kept when N is omitted)",
    "journal clear             forgets the journal lines kept in memory",
    "sessions                  the agents logged in",
    "kick USER                 ends every session of the user ID",
    "quit                      stops the simulator",
};

}  // namespace

// A branch is chosen by command word and word count together, so "ping x" falls through to the
// error at the end; only help ignores extra words. *quit is reset on entry, so it reflects this
// line alone.
std::vector<std::string> ExecuteControl(const std::string& line, const ServeContext& ctx,
                                        bool* quit) {
    *quit = false;
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
        return {"error empty command (try help)"};
    }
    const std::string& cmd = w[0];
    if (cmd == "help") {
        std::vector<std::string> out(std::begin(kHelp), std::end(kHelp));
        out.push_back("ok");
        return out;
    }
    if (cmd == "ping" && w.size() == 1) {
        return {"ok pong"};
    }
    if (cmd == "fault" && (w.size() == 3 || w.size() == 4)) {
        Fault fault;
        std::string error;
        // The words are parsed into a local Fault first, so a rejected command returns before Set
        // and leaves the active faults as they were.
        if (!ParseFaultWords(w[1], w[2], w.size() == 4 ? w[3] : "", &fault, &error)) {
            return {"error " + error};
        }
        ctx.faults->Set(w[1], fault);
        SimLog("control: fault %s %s", w[1].c_str(), DescribeFault(fault).c_str());
        return {"ok fault " + w[1] + " " + DescribeFault(fault)};
    }
    if (cmd == "clear" && w.size() <= 2) {
        if (w.size() == 1) {
            ctx.faults->ClearAll();
            SimLog("control: every fault cleared");
            return {"ok cleared"};
        }
        // A code without a fault still gets an "ok" answer; only the wording tells the two cases
        // apart.
        const bool had = ctx.faults->Clear(w[1]);
        SimLog("control: fault %s cleared", w[1].c_str());
        return {had ? "ok cleared " + w[1] : "ok no fault for " + w[1]};
    }
    if (cmd == "faults" && w.size() == 1) {
        std::vector<std::string> out;
        for (const auto& [code, fault] : ctx.faults->List()) {
            out.push_back("fault " + code + " " + DescribeFault(fault));
        }
        // The size is read before the closing line is appended, so it counts data lines only: two
        // faults give "ok 2 faults" as the third line.
        out.push_back("ok " + std::to_string(out.size()) + " faults");
        return out;
    }
    // Must come before the general journal branch, which would reject "clear" as not being a
    // number.
    if (cmd == "journal" && w.size() == 2 && w[1] == "clear") {
        ctx.journal->ClearRecent();
        return {"ok journal cleared"};
    }
    if (cmd == "journal" && w.size() <= 2) {
        // Zero stands for an omitted N, so "journal 0" asks for the same as plain "journal".
        size_t n = 0;
        if (w.size() == 2) {
            // At most six digits, nothing else: this keeps std::stoul from throwing on text or on
            // a value out of range.
            if (w[1].empty() || w[1].size() > 6 || DigitsOf(w[1]) != w[1]) {
                return {"error journal takes a number of lines"};
            }
            n = static_cast<size_t>(std::stoul(w[1]));
        }
        std::vector<std::string> out = ctx.journal->Recent(n);
        out.push_back("ok " + std::to_string(out.size()) + " entries");
        return out;
    }
    if (cmd == "sessions" && w.size() == 1) {
        std::vector<std::string> out;
        for (const SessionSummary& s : ctx.state->Sessions()) {
            out.push_back("session " + s.userId + " " + s.serviceId + " " + s.agentName +
                          " phone " + (s.phone.empty() ? "-" : s.phone) + " since " + s.since);
        }
        out.push_back("ok " + std::to_string(out.size()) + " sessions");
        return out;
    }
    if (cmd == "kick" && w.size() == 2) {
        const int n = ctx.state->EndSessionsOf(w[1]);
        SimLog("control: %d session(s) of %s ended", n, w[1].c_str());
        return {"ok " + std::to_string(n) + " sessions ended"};
    }
    if (cmd == "quit" && w.size() == 1) {
        *quit = true;
        return {"ok bye"};
    }
    return {"error unknown command or wrong arguments: " + cmd + " (try help)"};
}

namespace {

// Must be owned by a shared_ptr before Read is called, because shared_from_this needs an existing
// owner. It keeps a reference to the ServeContext and the raw counter pointer, so both must
// outlive every session.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
  public:
    ControlSession(asio::ip::tcp::socket socket, std::string peer, const ServeContext& ctx,
                   std::function<void()> requestStop, int* active)
        : m_socket(std::move(socket)),
          m_peer(std::move(peer)),
          m_ctx(ctx),
          m_requestStop(std::move(requestStop)),
          m_active(active) {
        // Paired with the decrement in the destructor, so the count follows the object's lifetime
        // however the session ends.
        ++*m_active;
    }
    ~ControlSession() { --*m_active; }
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    asio::ip::tcp::socket::executor_type Executor() { return m_socket.get_executor(); }

    void Read() {
        m_socket.async_read_some(asio::buffer(m_buffer),
                                 [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                                     self->OnRead(ec, n);
                                 });
    }

  private:
    void OnRead(const asio::error_code& ec, size_t n) {
        if (ec) {
            return;  // closed by the client (or the server stops); the socket closes with us
        }
        // A read may end in mid-line or carry several lines, so the bytes are collected here and
        // the tail waits for the next read.
        m_pending.append(m_buffer, n);
        std::string answer;
        bool quit = false;
        size_t eol;
        // Stops at the first quit; lines the client sent after it are not executed.
        while (!quit && (eol = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, eol);
            m_pending.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            for (const std::string& out : ExecuteControl(line, m_ctx, &quit)) {
                answer += out + "\n";
            }
        }
        bool last = quit;
        if (!quit && m_pending.size() > kMaxLine) {
            answer += "error line longer than 4096 characters\n";
            last = true;
        }
        // Empty only when no complete line has arrived yet, as every executed line yields at least
        // one line of answer.
        if (answer.empty()) {
            Read();
            return;
        }
        // async_write does not copy the bytes, so the text has to live in a member until the
        // handler runs.
        m_answer = std::move(answer);
        asio::async_write(
            m_socket, asio::buffer(m_answer),
            [self = shared_from_this(), last, quit](const asio::error_code& wec, size_t) {
                // The stop is requested only after the write has finished, so "ok bye" goes out
                // first; it is also requested when that write failed.
                if (quit) {
                    SimLog("control: quit from %s", self->m_peer.c_str());
                    self->m_requestStop();
                }
                // Without a new read, the handler's pointer is the last one and the session ends
                // here.
                if (!wec && !last) {
                    self->Read();
                }
            });
    }

    asio::ip::tcp::socket m_socket;  // all members: owned by the thread of the first loop
    const std::string m_peer;
    const ServeContext& m_ctx;
    std::function<void()> m_requestStop;
    int* m_active;  // sessions open; owned by the thread of the first loop
    char m_buffer[1024];
    std::string m_pending;
    std::string m_answer;
};

}  // namespace

void ServeControl(asio::ip::tcp::socket socket, const std::string& peer, const ServeContext& ctx,
                  std::function<void()> requestStop, int* active) {
    if (*active >= kMaxControlSessions) {
        SimLog("control connection from %s refused: %d control connections are open", peer.c_str(),
               *active);
        return;  // the socket closes with this call
    }
    SimLog("control connection from %s", peer.c_str());
    auto session = std::make_shared<ControlSession>(std::move(socket), peer, ctx,
                                                    std::move(requestStop), active);
    // The lambda holds the session until Read has made its own shared pointer.
    asio::post(session->Executor(), [session] { session->Read(); });
}

}  // namespace kavro::sim
