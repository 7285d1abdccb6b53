/*
 * Turns a failed exchange into one line of text for kavroctl's user. DescribeFailure looks first
 * at why the reply was refused and how long the exchange took, to tell a cut or late reply from
 * one under another key. What is left goes to DescribeTransport, which picks the failed step by
 * the start of the transport's text and passes connect failures on to DescribeConnect. The
 * matching is by literal text, so a changed wording in the transport falls through to a more
 * general message here.
 */
#include "tools/kavroctl/kavroctl_failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavro::ctl {

namespace {

// A wait that ended this close to its limit ended at the limit.
constexpr double kLimitMargin = 0.5;

// The number in "code(N)" of a transport text; -1 when there is none.
int CodeOf(const std::string& error) {
    // "code(" is 5 characters long, so the number starts at at + 5: "code(111) msg(...)" gives
    // 111.
    const size_t at = error.find("code(");
    if (at == std::string::npos) {
        return -1;
    }
    char* end = nullptr;
    const long n = std::strtol(error.c_str() + at + 5, &end, 10);
    // The digits must run right up to the bracket: "code(12x)" counts as no code.
    return end != nullptr && *end == ')' ? static_cast<int>(n) : -1;
}

// The text inside "msg(...)" of a transport text; empty when there is none.
std::string MsgOf(const std::string& error) {
    // Calling back() is allowed here because a found " msg(" means the text is not empty.
    const size_t at = error.find(" msg(");
    if (at == std::string::npos || error.back() != ')') {
        return {};
    }
    // The 6 is the 5 characters of " msg(" plus the final bracket. Brackets inside the message
    // survive, so "msg(fcntl error errno(22))" gives "fcntl error errno(22)".
    return error.substr(at + 5, error.size() - at - 6);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string SystemText(int code) {
    // The text is copied at once because a later strerror call may overwrite its buffer.
    return std::string(std::strerror(code)) + " (errno " + std::to_string(code) + ")";
}

// The part of the console's log line that names this failure, for a search of its logs.
std::string LogQuote(const std::string& error) {
    // The msg part is left out of the quote, so "NetWork Connect Error code(111) msg(fcntl error)"
    // is quoted up to "code(111)".
    const size_t msg = error.find(" msg(");
    return "; the console logs \"" + (msg == std::string::npos ? error : error.substr(0, msg)) +
           "\"";
}

std::string DescribeConnect(const CExchangeFailure& f, int code) {
    const std::string msg = MsgOf(f.strError);
    std::string what;
    // This is a match of the whole message; the longer "fcntl error errno(...)" is a different
    // step with its own branch below. Without a positive code there is no system text to show, and
    // the raw message is used further down.
    if (msg == "fcntl error" && code > 0) {
        // The connection attempt's own outcome, read from the socket once it ended.
        what = "connect: " + SystemText(code);
    } else if (msg == "select error n==0") {
        // The system text for ETIMEDOUT is supplied here and the code in the transport's text is
        // not used.
        what = "connect: no answer within " + std::to_string(f.nConnectSeconds) +
               " s (--connect-timeout): " + SystemText(ETIMEDOUT);
    } else if (StartsWith(msg, "errno != EINPROGRESS") && code > 0) {
        what = "connect: " + SystemText(code);
    } else if (msg == "FD_ISSET error") {
        what = "connect: waiting for the connection failed" +
               (code > 0 ? ": " + SystemText(code) : std::string());
    } else if (StartsWith(msg, "fcntl error errno(") && code > 0) {
        what = "connect: the socket could not be set up: " + SystemText(code);
    } else if (!msg.empty()) {
        what = "connect: " + msg;
    } else {
        what = "connect: " + (code > 0 ? SystemText(code) : f.strError);
    }
    return what + LogQuote(f.strError);
}

std::string DescribeTransport(const CExchangeFailure& f) {
    const int code = CodeOf(f.strError);
    // With a 30 second limit, an exchange of 29.5 seconds or more counts as ended by the limit and
    // one of 29.4 does not. A limit of 0 never counts as reached.
    const bool atLimit = f.nRecvSeconds > 0 && f.dSeconds + kLimitMargin >= f.nRecvSeconds;
    if (StartsWith(f.strError, "NetWork Connect Error")) {
        return DescribeConnect(f, code);
    }
    if (StartsWith(f.strError, "NetWork Create Error")) {
        return "no socket could be created" + LogQuote(f.strError);
    }
    if (StartsWith(f.strError, "NetWork Send Error")) {
        // POSIX lets these two numbers differ, so both are tested; a blocking socket reports them
        // when its send limit runs out.
        if (code == EAGAIN || code == EWOULDBLOCK) {
            return "send: the request could not be sent within the send limit (--timeout)" +
                   LogQuote(f.strError);
        }
        return "send: " + (code > 0 ? SystemText(code) : f.strError) + LogQuote(f.strError);
    }
    if (StartsWith(f.strError, "NetWork Recv Error")) {
        if (code == EMSGSIZE) {
            return "receive: the reply is longer than the 49152-byte receive area and is refused "
                   "whole" +
                   LogQuote(f.strError);
        }
        // Code 0 carries no system error, so the elapsed time decides between a silent server and
        // a closed connection.
        if (code == 0) {
            return (atLimit ? "receive: no reply within " + std::to_string(f.nRecvSeconds) +
                                  " s (--timeout)"
                            : std::string("receive: the server closed the connection without a "
                                          "reply")) +
                   LogQuote(f.strError);
        }
        return "receive: the connection broke before the reply was whole: " + SystemText(code) +
               LogQuote(f.strError);
    }
    // A text with none of the known beginnings is passed on whole, so it needs no log quote.
    return f.strError;
}

}  // namespace

std::string DescribeFailure(const CExchangeFailure& f, const std::string& address, int port) {
    const std::string where = address + ":" + std::to_string(port) + ": ";
    const std::string bytes =
        std::to_string(f.nReplyBytes) + " byte" + (f.nReplyBytes == 1 ? "" : "s") + " came";
    const bool atLimit = f.nRecvSeconds > 0 && f.dSeconds + kLimitMargin >= f.nRecvSeconds;
    // The cases that return have something to say about the amount or timing of the reply. A case
    // that breaks goes on to the tests on strError below.
    switch (f.eRefusal) {
        case EReplyRefusal::kNotWholeBlocks:
            // With no bytes there is nothing to call incomplete, so the general texts below apply.
            if (f.nReplyBytes > 0) {
                return where + "the reply was incomplete: " + bytes +
                       (atLimit ? ", still arriving when the " + std::to_string(f.nRecvSeconds) +
                                      "-second receive limit ended (--timeout)"
                                : ", not whole cipher blocks of 32 hexadecimal digits (the "
                                  "server or the link cut it)");
            }
            break;
        case EReplyRefusal::kWrongKey:
            // A reply cut by the limit can fail to decrypt just as one under another key does, so
            // the message names both causes.
            if (atLimit) {
                return where + "the reply cannot be read with this protocol key: " + bytes +
                       " before the " + std::to_string(f.nRecvSeconds) +
                       "-second receive limit ended, so it was still arriving (incomplete), or "
                       "it is a wrong key or not a KAVRO server";
            }
            break;
        case EReplyRefusal::kNone:
        case EReplyRefusal::kNotHex:
        case EReplyRefusal::kLoginIncomplete:
            break;
    }
    // A reply that does not open with this key (the reader's wrong-key diagnosis, or no cipher
    // text at all), or a work request's refused reply without a transport text.
    if (f.strError.empty() || f.strError == kNotWholeBlocksError || f.strError == kWrongKeyError) {
        return where +
               "wrong key or not a KAVRO server (the reply cannot be read with this protocol key)";
    }
    return where + DescribeTransport(f);
}

}  // namespace kavro::ctl
