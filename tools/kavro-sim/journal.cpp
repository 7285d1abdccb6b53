/*
 * Turns each journal entry into one masked JSON line, appends it to the journal file if one is
 * open, and keeps it in a ring in memory. Record gets its text from JournalLine, which masks
 * copies of the pieces and fields before any text is built, so the file and the ring receive the
 * same masked line. One mutex guards the file handle and the ring, and a journal without a file
 * still fills the ring.
 */
#include "tools/kavro-sim/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/kavro-sim/private_files.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

// A list too short to have piece i is left alone, and an empty piece stays empty, so the line
// still shows that nothing was there.
void MaskAt(std::vector<std::string>* list, size_t i) {
    if (i < list->size() && !(*list)[i].empty()) {
        (*list)[i] = "***";
    }
}

std::string JsonList(const std::optional<std::vector<std::string>>& list) {
    if (!list) {
        return "null";
    }
    std::string out = "[";
    for (size_t i = 0; i < list->size(); ++i) {
        out += (i ? "," : "") + JsonQuote((*list)[i]);
    }
    return out + "]";
}

}  // namespace

void MaskRequest(const std::string& code, std::vector<std::string>* pieces) {
    if (code == "1001" || code == "1002") {
        MaskAt(pieces, 5);  // the password of a login, the token of a logout
    } else {
        MaskAt(pieces, 2);  // the token of a work request
    }
}

void MaskReply(const std::string& code, std::vector<std::string>* fields) {
    if (code == "1001") {
        MaskAt(fields, 2);  // session token
        MaskAt(fields, 7);  // SFTP password
    }
}

std::string JournalLine(const JournalEntry& entry) {
    // Masking works in place and the caller's entry must keep its real values, so copies are
    // masked.
    std::optional<std::vector<std::string>> request = entry.request;
    std::optional<std::vector<std::string>> reply = entry.reply;
    if (request) {
        MaskRequest(entry.code, &*request);
    }
    if (reply) {
        MaskReply(entry.code, &*reply);
    }
    std::string line = "{\"time\":" + JsonQuote(entry.time);
    line += ",\"peer\":" + JsonQuote(entry.peer);
    line += ",\"code\":" + JsonQuote(entry.code);
    line += ",\"request\":" + JsonList(request);
    line += ",\"result\":" + JsonQuote(entry.result);
    line += ",\"reply\":" + JsonList(reply);
    line += ",\"fault\":" + (entry.fault.empty() ? std::string("null") : JsonQuote(entry.fault));
    line += ",\"note\":" + JsonQuote(entry.note) + "}";
    return line;
}

Journal::~Journal() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool Journal::Open(const std::string& path, std::string* error) {
    const int fd = OpenPrivateAppend(path, error);
    if (fd < 0) {
        *error = "journal: " + *error;
        return false;
    }
    FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        *error = "cannot open journal " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The new file is fully open before the old one is closed, so a failed Open leaves the journal
    // writing where it did.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = file;
    return true;
}

void Journal::Record(const JournalEntry& entry) {
    // The line is made, and the one it pushes out freed, outside the lock: the loops record
    // every request, and time under the lock is time the others wait.
    std::string line = JournalLine(entry);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fprintf(m_file, "%s\n", line.c_str());
        // Flushed per line, so a recorded line does not sit in the process's buffer and get lost
        // if it dies.
        std::fflush(m_file);
    }
    m_recent[m_nNext].swap(line);  // line now holds the oldest, freed once unlocked
    m_nNext = (m_nNext + 1) % kKeep;
    m_nKept = std::min(m_nKept + 1, kKeep);
}

std::vector<std::string> Journal::Recent(size_t n) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t take = n == 0 || n > m_nKept ? m_nKept : n;
    std::vector<std::string> lines;
    lines.reserve(take);
    for (size_t i = 0; i < take; ++i) {
        // With m_nNext 3 and take 5 the indexes run 998, 999, 0, 1, 2. Adding kKeep first keeps
        // the unsigned subtraction from wrapping below zero.
        lines.push_back(m_recent[(m_nNext + kKeep - take + i) % kKeep]);
    }
    return lines;
}

void Journal::ClearRecent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::string& line : m_recent) {
        // Swapping with a temporary releases the line's memory, which clear() would usually keep.
        std::string().swap(line);
    }
    // m_nNext may stay where it is: Recent counts back from it by at most m_nKept.
    m_nKept = 0;
}

}  // namespace kavro::sim
