#include "tools/kavro-sim/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "tools/kavro-sim/admission.h"
#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/framing.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;
using std::chrono::milliseconds;

// Time a reply that is ready at the very end of the request deadline still gets to be taken.
constexpr milliseconds kLastReplyGrace{1000};

// Lower-cases the hex letters, or, if there are none, breaks the first digit: "1A2F" becomes
// "1a2f" and "1234" becomes "G234". The length stays the same, so only the characters are wrong.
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

// Gives the log a name even for a request that failed early: code and name when known, the bare
// code otherwise, and "request" when there is no code.
std::string Describe(const WorkCodeInfo* info, const std::string& code) {
    return info != nullptr ? code + " " + info->name : code.empty() ? "request" : code;
}

enum class ReadEnd { kFrame, kOversize };

// Bytes taken by one asynchronous read; a longer request is read on at once in larger pieces.
constexpr size_t kFirstReadBytes = 2048;

// The loop's socket for a descriptor that accept4 made non-blocking, handed over as what it is:
// non-blocking already (Asio would otherwise set the mode again, an ioctl) and a descriptor of
// its own, not a duplicate (so closing it needs no separate removal from the loop's epoll
// set). Asio keeps both facts in the socket's state bits, which only a derived class can reach.
class LoopSocket : public tcp::socket {
  public:
    explicit LoopSocket(asio::io_context& loop) : tcp::socket(loop) {}

    void Adopt(int fd, asio::error_code& ec) {
        assign(tcp::v4(), fd, ec);
        if (!ec) {
            auto& state = impl_.get_implementation().state_;
            state |= asio::detail::socket_ops::user_set_non_blocking;
            state &= static_cast<asio::detail::socket_ops::state_type>(
                ~asio::detail::socket_ops::possible_dup);
        }
    }
};

// The outcome of a system call on the socket as Asio reports it.
asio::error_code LastError() {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return asio::error::would_block;
    }
    return {errno, asio::system_category()};
}

class Connection : public Evictable,
                   public FirstByteWaiter,
                   public std::enable_shared_from_this<Connection> {
  public:
    Connection(asio::io_context& loop, int fd, std::string peer, const ServeContext& ctx,
               FirstByteWatch* watch)
        : m_socket(loop),
          m_fd(fd),
          m_timer(loop),
          m_peer(std::move(peer)),
          m_ctx(ctx),
          m_pWatch(watch),
          m_framer(ctx.blocks),
          m_accepted(Clock::now()),
          m_deadline(m_accepted + milliseconds(ctx.config->requestTimeoutMs)) {}

    ~Connection() override {
        m_pWatch->Remove(this);
        m_ctx.admission->Remove(m_nTicket);
        if (m_fd >= 0) {
            ::close(m_fd);  // refused, or never handed to the loop
        }
    }

    // Called once, before Start is posted.
    void SetTicket(uint64_t ticket) { m_nTicket = ticket; }
    asio::steady_timer::executor_type Executor() { return m_timer.get_executor(); }

    void Start() {
        if (m_phase == Phase::kClosed) {
            return;  // gave way to a newcomer before it began
        }
        m_phase = Phase::kReading;
        // Most clients send at once: the request is read at once when it is there, and only
        // when nothing is there yet does the connection wait for the bytes (its time limit is
        // the loop's first-byte watch).
        ReadAvailable();
    }

    void FirstByteExpired() override {
        if (m_phase == Phase::kReading && m_framer.Bytes() == 0) {
            m_ctx.quietLog->Note("connection from " + m_peer + " closed without a request");
            Close();
        }
    }

    void Evict() override {
        asio::post(m_timer.get_executor(), [self = shared_from_this()] {
            if (self->m_phase == Phase::kReading || self->m_phase == Phase::kStarting) {
                self->Close();
            }
        });
    }

  private:
    enum class Phase { kStarting, kReading, kAnswering, kSending, kHolding, kClosed };

    // With idleMs 5000, a last byte 8 s after the accept and a deadline at 10 s, the result is 10
    // s and not 13 s: a client sending byte by byte cannot stretch the request past m_deadline.
    Clock::time_point ReadingExpiry() const {
        const auto limit = m_framer.Bytes() == 0
                               ? m_accepted + milliseconds(m_ctx.config->firstByteMs)
                               : m_lastByte + milliseconds(m_ctx.config->idleMs);
        return std::min(limit, m_deadline);
    }

    // Setting a new expiry cancels the wait still pending, so one timer can serve reading, pauses,
    // sending and holding in turn.
    void ArmTimer(Clock::time_point at) {
        m_timer.expires_at(at);
        m_timer.async_wait(
            [self = shared_from_this()](const asio::error_code& ec) { self->OnTimer(ec); });
    }

    void Close() {
        if (m_phase == Phase::kClosed) {
            return;
        }
        m_phase = Phase::kClosed;
        m_pWatch->Remove(this);
        asio::error_code ignored;
        m_timer.cancel();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_socket.close(ignored);
    }

    // The descriptor, whether the loop has it or not.
    int Fd() { return m_fd >= 0 ? m_fd : m_socket.native_handle(); }

    // Hands the socket to the loop, before the first asynchronous wait on it; false (and the
    // connection closed) when the loop cannot take it.
    bool Attach() {
        if (m_fd < 0) {
            return m_socket.is_open();
        }
        asio::error_code ec;
        m_socket.Adopt(m_fd, ec);
        if (ec) {
            Close();
            return false;
        }
        m_fd = -1;
        return true;
    }

    size_t ReadSome(char* into, size_t size, asio::error_code& ec) {
        while (true) {
            const ssize_t n = ::recv(Fd(), into, size, 0);
            if (n > 0) {
                ec = {};
                return static_cast<size_t>(n);
            }
            if (n == 0) {
                ec = asio::error::eof;
                return 0;
            }
            if (errno != EINTR) {
                ec = LastError();
                return 0;
            }
        }
    }

    size_t WriteSome(const char* from, size_t size, asio::error_code& ec) {
        while (true) {
            const ssize_t n = ::send(Fd(), from, size, MSG_NOSIGNAL);
            if (n >= 0) {
                ec = {};
                return static_cast<size_t>(n);
            }
            if (errno != EINTR) {
                ec = LastError();
                return 0;
            }
        }
    }

    // Ends the reply (FIN after the data) and reads away unread input first, so that closing
    // does not reset the connection before the client has read the reply. Nothing is left to
    // read away when the read that completed the request found the socket emptied.
    void CloseAfterReply() {
        asio::error_code ec;
        if (::shutdown(Fd(), SHUT_WR) != 0) {
            ec = LastError();
        }
        char scratch[4096];
        for (int i = 0; i < 64 && !ec && !m_bInputDrained; ++i) {
            if (ReadSome(scratch, sizeof scratch, ec) == 0) {
                break;
            }
        }
        Close();
    }

    // At most one wait is pending: a request answered from its timer is still being waited on.
    void WaitReadable() {
        if (m_bWaiting || !Attach()) {
            return;
        }
        m_bWaiting = true;
        m_socket.async_wait(tcp::socket::wait_read,
                            [self = shared_from_this()](const asio::error_code& ec) {
                                self->m_bWaiting = false;
                                self->OnReadable(ec);
                            });
    }

    void OnTimer(const asio::error_code& ec) {
        if (ec || m_phase == Phase::kClosed || Clock::now() < m_timer.expiry()) {
            return;  // cancelled, or re-armed after this expiry was queued
        }
        switch (m_phase) {
            case Phase::kReading:
                if (m_framer.Bytes() == 0) {
                    m_ctx.quietLog->Note("connection from " + m_peer + " closed without a request");
                    Close();
                    return;
                }
                // Time ran out with part of a request received: Finish judges what has arrived,
                // and the client still gets a reply.
                Answer(ReadEnd::kFrame, m_framer.Finish());
                return;
            case Phase::kAnswering:
                Respond();  // the "delay" fault's pause is over
                return;
            case Phase::kSending:
                // The timer stands for the pause between segments or for the send deadline. Once
                // the deadline has passed, the clock test fails and the reply is given up, even
                // with segments left.
                if (m_nSplitAt > 0 && m_nSplitAt < m_hex.size() && Clock::now() < m_sendDeadline) {
                    SendSplitPart();  // the pause between two segments is over
                    return;
                }
                SimLog("%s to %s: reply abandoned, not taken within the deadline", m_what.c_str(),
                       m_peer.c_str());
                Close();
                return;
            case Phase::kHolding:
            case Phase::kStarting:
            case Phase::kClosed:
                Close();
                return;
        }
    }

    void OnReadable(const asio::error_code& ec) {
        if (m_phase == Phase::kClosed) {
            return;
        }
        if (ec) {
            Close();
            return;
        }
        if (m_phase == Phase::kHolding) {
            Drain();
            return;
        }
        if (m_phase == Phase::kReading) {
            ReadAvailable();
        }
    }

    // One asynchronous read of the request: it reads at once when bytes are there and
    // otherwise waits for them, without a wait registered separately.
    void ReadAsync() {
        if (!Attach()) {
            return;
        }
        m_socket.async_read_some(asio::buffer(m_firstRead),
                                 [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                                     self->OnRead(ec, n);
                                 });
    }

    void OnRead(const asio::error_code& ec, size_t n) {
        if (m_phase != Phase::kReading) {
            return;
        }
        if (ec == asio::error::eof) {
            EndOfRequest();
            return;
        }
        if (ec) {
            Close();
            return;
        }
        m_pWatch->Remove(this);
        m_bInputDrained = n < m_firstRead.size();
        if (Feed(m_firstRead.data(), n)) {
            return;
        }
        if (n == m_firstRead.size()) {
            ReadAvailable();  // more may be waiting already
            return;
        }
        WaitForMore();
    }

    // The client closed its side: what came is the request.
    void EndOfRequest() {
        if (m_framer.Bytes() == 0) {
            m_ctx.quietLog->Note("connection from " + m_peer + " closed without a request");
            Close();
        } else {
            Answer(ReadEnd::kFrame, m_framer.Finish());
        }
    }

    // Adds bytes to the request; true when reading is over (answered, refused or closed). A
    // complete request is answered at once: the console sends nothing after it.
    bool Feed(const char* bytes, size_t n) {
        m_lastByte = Clock::now();
        const FrameState state = m_framer.Append(std::string_view(bytes, n));
        if (m_framer.Bytes() > m_ctx.config->maxRequestBytes) {
            Answer(ReadEnd::kOversize, state);
            return true;
        }
        if (state != FrameState::kNeedMore) {
            Answer(ReadEnd::kFrame, state);  // complete, or wrong from the start
            return true;
        }
        return false;
    }

    // Reads what has arrived; an unfinished request then waits for the rest within its limits.
    void ReadAvailable() {
        thread_local char buffer[16384];
        while (true) {
            asio::error_code readError;
            const size_t n = ReadSome(buffer, sizeof buffer, readError);
            if (readError == asio::error::would_block) {
                break;
            }
            if (readError == asio::error::eof) {
                EndOfRequest();
                return;
            }
            if (readError) {
                Close();
                return;
            }
            m_bInputDrained = n < sizeof buffer;
            if (Feed(buffer, n)) {
                return;
            }
        }
        if (m_framer.Bytes() == 0) {
            m_pWatch->Add(this, ReadingExpiry());  // nothing yet: the first byte is awaited
            ReadAsync();
            return;
        }
        WaitForMore();
    }

    void WaitForMore() {
        m_bInputDrained = false;  // what comes while waiting is not known
        ArmTimer(ReadingExpiry());
        ReadAsync();
    }

    // Drops whatever a held connection sends; it ends when the client closes.
    void Drain() {
        char scratch[4096];
        while (true) {
            asio::error_code ec;
            ReadSome(scratch, sizeof scratch, ec);
            if (ec == asio::error::would_block) {
                WaitReadable();
                return;
            }
            if (ec) {
                Close();
                return;
            }
        }
    }

    // Reading goes on only to notice that the client has closed; otherwise the timer ends the hold
    // after holdMs. The connection keeps its admission place meanwhile and, being marked as
    // answering, does not give way.
    void Hold() {
        m_phase = Phase::kHolding;
        ArmTimer(Clock::now() + milliseconds(m_ctx.config->holdMs));
        WaitReadable();
    }

    // Decides what the request gets: a reply, no reply (a "silent" or "close" fault), or a
    // reply after the pause of a "delay" fault.
    void Answer(ReadEnd end, FrameState state) {
        // From here an Evict already posted has no effect, and the ticket is marked so that Admit
        // no longer picks this connection.
        m_phase = Phase::kAnswering;
        m_ctx.admission->MarkAnswering(m_nTicket);
        m_frame = m_framer.TakeFrame(state);
        m_entry.time = LocalIsoMillis();
        m_entry.peer = m_peer;
        m_entry.code = m_frame.code;
        m_what = Describe(m_frame.info, m_frame.code);
        if (end == ReadEnd::kOversize) {
            m_decided =
                CodeReply("9900", "request larger than " +
                                      std::to_string(m_ctx.config->maxRequestBytes) + " bytes");
            Send();
            return;
        }
        if (m_frame.state != FrameState::kComplete) {
            const bool keyProblem =
                m_frame.state == FrameState::kWrongKey || m_frame.state == FrameState::kIncomplete;
            m_decided = CodeReply(keyProblem ? "9901" : "9900", FrameStateName(m_frame.state));
            // An incomplete request has decrypted text worth recording, so its pieces go into the
            // journal although no work code handles them.
            if (m_frame.state == FrameState::kIncomplete) {
                std::vector<std::string> pieces = Split(m_frame.plain, '&');
                for (std::string& piece : pieces) {
                    piece = TrimBlanks(piece);
                }
                m_entry.request = pieces;
            }
            Send();
            return;
        }
        // Relies on a complete frame carrying its work code's info, which is dereferenced here.
        SplitPieces(*m_frame.info, m_frame.plain, &m_pieces);
        m_entry.request = m_pieces;
        m_fault = m_ctx.faults->Find(m_frame.code);
        if (!m_fault) {
            Respond();
            return;
        }
        m_entry.fault = DescribeFault(*m_fault);
        switch (m_fault->mode) {
            case FaultMode::kDelay: {
                const milliseconds pause(m_fault->number);
                // The pause is added to the deadline so that it does not use up the client's time
                // to take the reply: a deadline at 10 s with a pause of 3000 ms moves to 13 s.
                // OnTimer then calls Respond.
                m_deadline += pause;
                ArmTimer(Clock::now() + pause);
                return;
            }
            case FaultMode::kSilent:
            case FaultMode::kClose:
                m_entry.note = "no reply (fault)";
                // Recorded here because these two faults never reach Sent, where replies are
                // journaled.
                m_ctx.journal->Record(m_entry);
                SimLog("%s from %s: no reply [fault %s]", m_what.c_str(), m_peer.c_str(),
                       m_entry.fault.c_str());
                if (m_fault->mode == FaultMode::kSilent) {
                    Hold();
                } else {
                    Close();
                }
                return;
            // The other faults leave the choice to Respond; those that spoil the encoding or the
            // sending take effect in Encode, Send and Sent.
            default:
                Respond();
                return;
        }
    }

    // A forced result skips Handle, so the request leaves the simulator's state as it was.
    void Respond() {
        if (m_fault && m_fault->mode == FaultMode::kResult) {
            m_decided = CodeReply(m_fault->arg, "result forced by fault");
        } else {
            m_decided = m_ctx.state->Handle(m_frame.code, m_pieces);
        }
        Send();
    }

    // The reply as hexadecimal text, under the wrong key or spoiled when the fault says so.
    void Encode() {
        m_reply = m_decided;
        const bool wrongKey = m_fault && m_fault->mode == FaultMode::kWrongKey;
        try {
            m_hex =
                (wrongKey ? m_ctx.wrongCipher : m_ctx.cipher)->Encrypt(Join(m_reply.fields, "&"));
        } catch (const CAESException& e) {
            // The client gets an error reply instead of none. m_reply is replaced as well, so the
            // journal shows what was sent and not what was decided.
            m_reply = CodeReply("9900", std::string("reply not encryptable: ") + e.what());
            m_hex = m_ctx.cipher->Encrypt(Join(m_reply.fields, "&"));
        }
        if (m_fault && m_fault->mode == FaultMode::kBadHex) {
            m_hex = MakeBadHex(m_hex);
        }
    }

    void Send() {
        Encode();
        m_phase = Phase::kSending;
        m_sendDeadline = std::max(m_deadline, Clock::now() + kLastReplyGrace);
        size_t length = m_hex.size();
        if (m_fault && m_fault->mode == FaultMode::kPartial) {
            size_t n = m_hex.size() / 2;
            if (n % 32 == 0 && n + 1 < m_hex.size()) {
                ++n;  // never a whole number of cipher blocks by default
            }
            if (m_fault->number >= 0) {
                n = std::min(m_hex.size(), static_cast<size_t>(m_fault->number));
            }
            length = n;
        }
        if (m_fault && m_fault->mode == FaultMode::kSplit) {
            const int one = 1;
            ::setsockopt(Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const size_t parts = static_cast<size_t>(m_fault->number);
            m_nSplitChunk = std::max<size_t>(1, (m_hex.size() + parts - 1) / parts);
            m_sendDeadline += milliseconds(m_ctx.config->splitGapMs) * static_cast<long>(parts);
            SendSplitPart();
            return;
        }
        // A reply fits the socket's buffer as a rule: written at once, no timer needed.
        asio::error_code ec;
        const size_t written = WriteSome(m_hex.data(), length, ec);
        if (!ec && written == length) {
            Sent(true);
            return;
        }
        if (ec && ec != asio::error::would_block) {
            Sent(false);
            return;
        }
        const size_t from = ec ? 0 : written;
        if (!Attach()) {
            return;
        }
        ArmTimer(m_sendDeadline);
        asio::async_write(
            m_socket, asio::buffer(m_hex.data() + from, length - from),
            [self = shared_from_this()](const asio::error_code& wec, size_t) { self->Sent(!wec); });
    }

    void SendSplitPart() {
        const size_t n = std::min(m_nSplitChunk, m_hex.size() - m_nSplitAt);
        const size_t at = m_nSplitAt;
        m_nSplitAt += n;
        if (!Attach()) {
            return;
        }
        ArmTimer(m_sendDeadline);
        asio::async_write(
            m_socket, asio::buffer(m_hex.data() + at, n),
            [self = shared_from_this()](const asio::error_code& ec, size_t) {
                if (ec || self->m_nSplitAt >= self->m_hex.size()) {
                    self->Sent(!ec);
                    return;
                }
                self->ArmTimer(Clock::now() + milliseconds(self->m_ctx.config->splitGapMs));
            });
    }

    void Sent(bool sent) {
        // A write cancelled by Close also ends here; when the reply was abandoned, OnTimer has
        // already logged it.
        if (m_phase == Phase::kClosed) {
            return;
        }
        m_entry.result = m_reply.Result();
        m_entry.reply = m_reply.fields;
        m_entry.note = m_reply.note + (sent ? "" : " (client gone before the reply was sent)");
        m_ctx.journal->Record(m_entry);
        const std::string faultText = m_entry.fault.empty() ? "" : " [fault " + m_entry.fault + "]";
        SimLog("%s from %s: %s%s%s%s", m_what.c_str(), m_peer.c_str(), m_reply.Result().c_str(),
               m_reply.note.empty() ? "" : ", ", m_reply.note.c_str(), faultText.c_str());
        if (!sent) {
            Close();
            return;
        }
        if (m_fault && m_fault->mode == FaultMode::kKeepOpen) {
            Hold();
            return;
        }
        CloseAfterReply();
    }

    LoopSocket m_socket;  // everything below: owned by the thread of the socket's loop
    int m_fd;             // the accepted socket until it is handed to the loop (Attach), then -1
    asio::steady_timer m_timer;
    const std::string m_peer;
    const ServeContext& m_ctx;
    FirstByteWatch* const m_pWatch;  // the first-byte watch of the socket's loop
    std::array<char, kFirstReadBytes> m_firstRead{};
    RequestFramer m_framer;
    uint64_t m_nTicket = 0;
    Phase m_phase = Phase::kStarting;
    bool m_bWaiting = false;       // a wait for input is pending
    bool m_bInputDrained = false;  // the last read emptied the socket and ended the request
    const Clock::time_point m_accepted;
    Clock::time_point m_lastByte{};
    Clock::time_point m_deadline;  // the request (and a fault's pause) must end by then
    Clock::time_point m_sendDeadline{};
    Frame m_frame;
    std::vector<std::string> m_pieces;
    std::optional<Fault> m_fault;
    JournalEntry m_entry;
    std::string m_what;
    Reply m_decided;
    Reply m_reply;
    std::string m_hex;
    size_t m_nSplitChunk = 0;
    size_t m_nSplitAt = 0;
};

}  // namespace

void ServeConnection(asio::io_context& context, int fd, const std::string& peer, uint32_t peerIp,
                     size_t loop, const ServeContext& ctx, LogLimiter* refusedLog,
                     FirstByteWatch* watch) {
    auto connection = std::make_shared<Connection>(context, fd, peer, ctx, watch);
    const AdmissionTable::Admission admission = ctx.admission->Admit(peerIp, connection, loop);
    if (admission.verdict == AdmissionTable::Verdict::kRefused) {
        refusedLog->Note(
            "connection from " + peer + " refused: " + std::to_string(admission.peerCount) +
            " connections of this address (or " + std::to_string(ctx.config->maxConnections) +
            " in all) are being answered");
        return;  // the connection's socket closes with it
    }
    if (admission.evicted) {
        refusedLog->Note("connection from " + peer +
                         " took the place of the oldest connection still waiting for its "
                         "request");
        admission.evicted->Evict();
    }
    connection->SetTicket(admission.id);
    // Accepted on the connection's own loop: it starts at once.
    asio::dispatch(connection->Executor(), [connection] { connection->Start(); });
}

}  // namespace kavro::sim
