// The record information files are outside input for the recording sweep: it reads each with
// ReadRecordLine and splits the line with RecordLine. On arbitrary file contents the reader
// gives the first line of at most kRecordLineMaxBytes bytes less its trailing blanks, the
// split never reads past its items, and the path-safe form of the line keeps its item count and
// holds nothing that leads a path out of its folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/my_format.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"

using namespace kavro::calls;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

size_t ItemsWithoutTrimming(const std::string& text) {
    std::vector<std::string> items;
    CMyFormat::Explode(items, kRecordItemSeparator, text, false);
    return items.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        "/tmp/kavro-record-line-fuzz-" + std::to_string(::getpid()) + ".txt";
    const std::string content(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string line;
    int error = -1;
    Check(ReadRecordLine(path, &line, &error) && error == 0);
    ::unlink(path.c_str());

    // The first line of the first kRecordLineMaxBytes bytes, less trailing blanks.
    std::string expected = content.substr(0, kRecordLineMaxBytes);
    expected = expected.substr(0, expected.find('\n'));
    const size_t keep = expected.find_last_not_of(" \t\r\n");
    expected.erase(keep == std::string::npos ? 0 : keep + 1);
    Check(line == expected);

    const RecordLine record(line);
    Check(record.Text() == line);
    Check(record.Size() == ItemsWithoutTrimming(line));
    Check(record.Usable() == (record.Size() >= kRecordMinItems));
    for (size_t i = 0; i < record.Size() + 2; ++i) {
        const std::string& item = record.Item(i);
        Check(item.find(kRecordItemSeparator) == std::string::npos);
        Check(i < record.Size() || item.empty());
    }
    Check(record.IsOutbound() == (record.Item(kItemDirection) == "OUT"));

    size_t encoded = 0;
    const std::string safe = PathSafeRecordText(line, &encoded);
    Check(IsPathSafeRecordText(safe));
    Check(ItemsWithoutTrimming(safe) == record.Size());
    Check((encoded == 0) == (safe == line));
    Check(encoded <= record.Size());
    Check(PathSafeRecordText(safe) == safe);
    return 0;
}
