#include "recording/error_count_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/durable_file.h"
#include "foundation/path_names.h"
#include "recording/sweep_host.h"

namespace {

constexpr int kCountCap = 1000000;

// A whole number of decimal digits only; false for anything else (sign, blanks, empty).
bool ParseCount(const std::string& text, int* value) {
    if (text.empty()) {
        return false;
    }
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Growth stops once the cap is reached, so a long run of digits cannot overflow, while the
        // loop still checks the remaining characters. "9999999" is read in full and then returned
        // as 1000000.
        if (v < kCountCap) {
            v = v * 10 + (c - '0');
        }
    }
    *value = static_cast<int>(v < kCountCap ? v : kCountCap);
    return true;
}

}  // namespace

CErrorCountLine ParseErrorCountLine(const std::string& line) {
    CErrorCountLine out;
    const size_t slash = line.find('/');
    if (line.empty() || slash == std::string::npos) {
        return out;
    }
    out.bHasSlash = true;
    out.strCountText = line.substr(0, slash);
    out.bCountValid = ParseCount(out.strCountText, &out.nCount);
    if (!out.bCountValid) {
        out.nCount = 0;
    }
    const std::string stamp = line.substr(slash + 1);
    // A stamp under 8 characters leaves date and time empty. "12345678" gives a date and an empty
    // time, since substr may start exactly at the end; "1234567890" gives the time "90".
    if (stamp.size() >= 8) {
        out.strDate = stamp.substr(0, 8);
        out.strTime = stamp.substr(8, 6);
    }
    return out;
}

int RetryWaitMinutes(const CErrorCountLine& line) {
    static const int kWait[] = {1, 60, 180, 360, 720};
    if (!line.bCountValid) {
        return kWait[0];
    }
    // The index cannot be negative, because ParseCount accepts digits only. A count of 7 uses
    // entry 4, 720 minutes.
    return kWait[line.nCount > 4 ? 4 : line.nCount];
}

int StoredCountForNextFailure(const std::string& countText) {
    int value = 0;
    // "2" gives 2, so the next failure stores 3; "x" gives -1, so it stores 0.
    return ParseCount(countText, &value) ? value : -1;
}

bool WriteErrorCountFile(const std::string& path, int count, CMyTime& when, std::string* error) {
    const std::string dir = kavro::foundation::FolderOf(path);
    // A short fixed-length temporary name: the record line that names the count file can be
    // near the file-name limit itself.
    std::string temp = dir + "/.errcount-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) {
            *error = std::string("temporary file in ") + dir + ": " + std::strerror(errno);
        }
        return false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d/", count);
    const std::string content = std::string(text) + when.GetDateSeqYMD() + when.GetTimeSeqHMS();
    // The count names a customer's call: private to the owner like every file of the data folder.
    if (::fchmod(fd, 0600) != 0) {
        if (error) {
            *error = path + ": " + std::strerror(errno);
        }
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    int failure = 0;
    const bool written =
        kavro::foundation::FinishDurableFile(fd, temp, path, content, &failure, [] {
            if (const auto host = kavro::recording::SweepHost().Get(); host->Checkpoint) {
                host->Checkpoint(
                    "count-file-written");  // crash tests: whole temporary, not renamed
            }
        });
    if (!written && error) {
        *error = path + ": " + std::strerror(failure);
    }
    return written;
}
