#include "foundation/record_info_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "foundation/durable_file.h"
#include "foundation/record_info.h"

namespace kavro::calls {

namespace {

// Distinguishes the temporary files of writers in this process; any thread.
std::atomic<unsigned long> g_tempSequence{0};

// Does no bounds check: the caller must know that text holds from + count characters.
bool AllDigits(const std::string& text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string RecordInfoFileName(CMyTime start, CMyTime end) {
    // The getters refill a text inside the object, which is why both times are taken by value and
    // each result is copied at once.
    std::string name = start.GetDateSeqYMD();
    name += "_";
    name += start.GetTimeSeqHMS();
    name += "__";
    name += end.GetDateSeqYMD();
    name += "_";
    name += end.GetTimeSeqHMS();
    name += ".txt";
    return name;
}

bool IsRecordInfoFileName(const std::string& name) {
    // 01234567 8 901234 56 78901234 5 678901 2345
    // YYYYMMDD _ HHMMSS __ YYYYMMDD _ HHMMSS .txt
    if (name.size() != 36) {
        return false;
    }
    // The length test above makes these fixed offsets valid: 8+1+6+2+8+1+6+4 = 36.
    return AllDigits(name, 0, 8) && name[8] == '_' && AllDigits(name, 9, 6) &&
           name.compare(15, 2, "__") == 0 && AllDigits(name, 17, 8) && name[25] == '_' &&
           AllDigits(name, 26, 6) && name.compare(32, 4, ".txt") == 0;
}

RecordFileOutcome WriteRecordInfoFile(const std::string& dir, CMyTime start, CMyTime end,
                                      const std::string& text) {
    RecordFileOutcome outcome;
    const std::string name = RecordInfoFileName(start, end);
    outcome.path = dir + "/" + name;
    outcome.content = PathSafeRecordText(text, &outcome.encodedItems);
    if (dir.empty()) {
        outcome.result = RecordFileResult::kNoDirectory;
        return outcome;
    }
    if (RecordLine(outcome.content).Size() < kRecordMinItems) {
        outcome.result = RecordFileResult::kTooFewItems;
        return outcome;
    }

    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%lu.part", static_cast<long>(::getpid()),
                  g_tempSequence.fetch_add(1));
    const std::string temp = dir + "/." + name + suffix;
    // For the owner alone (0600, whatever the umask): the text carries the customer's number.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        outcome.result = RecordFileResult::kOpenFailed;
        outcome.error = errno;
        return outcome;
    }
    bool renameReached = false;
    // Written, flushed and closed under the temporary name, then renamed into place.
    int error = 0;
    if (!kavro::foundation::FinishDurableFile(fd, temp, outcome.path, outcome.content, &error,
                                              [&] { renameReached = true; })) {
        outcome.result =
            renameReached ? RecordFileResult::kRenameFailed : RecordFileResult::kWriteFailed;
        outcome.error = error;
        return outcome;
    }
    outcome.result = RecordFileResult::kWritten;
    return outcome;
}

int RemoveStaleRecordParts(const std::string& dir, int olderThanSeconds) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const struct dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // ".<record file name>.<pid>.<sequence>.part", as WriteRecordInfoFile names them.
        if (name.size() < 1 + 36 + 5 || name[0] != '.' ||
            !IsRecordInfoFileName(name.substr(1, 36)) ||
            name.compare(name.size() - 5, 5, ".part") != 0) {
            continue;
        }
        const std::string path = dir + "/" + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is not a regular file here and
        // stays. The age must exceed the limit: at 60 seconds, a file exactly 60 seconds old is
        // kept.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > olderThanSeconds && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(d);
    return removed;
}

bool ReadRecordLine(const std::string& path, std::string* line, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return false;
    }
    char buf[kRecordLineMaxBytes];
    size_t got = 0;
    // One read may return less than asked for, so reading goes on until the buffer is full or the
    // file ends. Bytes beyond the buffer are ignored.
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Kept aside because close may change errno.
            const int e = errno;
            ::close(fd);
            if (error != nullptr) {
                *error = e;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string text(buf, got);
    const size_t lineEnd = text.find('\n');
    if (lineEnd != std::string::npos) {
        text.erase(lineEnd);
    }
    const size_t keep = text.find_last_not_of(" \t\r\n");
    // A text of blanks alone becomes empty, and the call still succeeds, as it does for an empty
    // file.
    text.erase(keep == std::string::npos ? 0 : keep + 1);
    if (line != nullptr) {
        *line = std::move(text);
    }
    if (error != nullptr) {
        *error = 0;
    }
    return true;
}

}  // namespace kavro::calls
