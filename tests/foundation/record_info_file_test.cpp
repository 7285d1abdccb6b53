// The record information file: its name, its content, the refusals, and that a reader listing
// the folder from another thread only ever sees whole files.
#include "foundation/record_info_file.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/record_info.h"
#include "tests/foundation/durable_file_watch.h"

namespace fs = std::filesystem;

namespace {

using namespace kavro::calls;

std::string Slurp(const fs::path& p) {
    // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an
    // empty text.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordInfoFile : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "KST-9", 1);
        tzset();
        // mkdtemp fills in the X's in place, so this has to be a writable array.
        char tmpl[] = "/tmp/kavro-recinfo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static CMyTime At(const std::string& ymd, const std::string& hms) {
        CMyTime t;
        t.SetDateSeqYMD(ymd);
        t.SetTimeSeqHMS(hms);
        return t;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The iterator also returns names that begin with a dot, so a temporary file left behind
        // would be noticed.
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::string m_dir;
    // A complete record of thirteen items joined by two underscores; the customer's number is the
    // eighth.
    const std::string m_text =
        "10.0.0.5__agent01__svc7__%ed%99%8d__OUT__20200131090005123__01055554444__"
        "28101012345678__20200131__090005__K-991__0__0";
};

TEST_F(RecordInfoFile, NameIsStartAndEndAndContentIsTheTextWithoutALineEnd) {
    EXPECT_EQ(RecordInfoFileName(At("20200131", "090005"), At("20200131", "090210")),
              "20200131_090005__20200131_090210.txt");
    const RecordFileOutcome out =
        WriteRecordInfoFile(m_dir, At("20200131", "090005"), At("20200131", "090210"), m_text);
    ASSERT_EQ(out.result, RecordFileResult::kWritten) << out.error;
    EXPECT_EQ(out.path, m_dir + "/20200131_090005__20200131_090210.txt");
    // An exact comparison, so a line end added by the writer would fail here.
    EXPECT_EQ(Slurp(out.path), m_text);
    EXPECT_EQ(Names(), std::vector<std::string>{"20200131_090005__20200131_090210.txt"})
        << "no temporary file is left behind";

    // The same name again replaces the file.
    const std::string other = m_text + "__extra";
    ASSERT_EQ(WriteRecordInfoFile(m_dir, At("20200131", "090005"), At("20200131", "090210"), other)
                  .result,
              RecordFileResult::kWritten);
    EXPECT_EQ(Slurp(out.path), other);
    std::string line;
    // Reading back through the reader shows that both sides agree on the content.
    ASSERT_TRUE(ReadRecordLine(out.path, &line));
    EXPECT_EQ(line, other);
}

TEST_F(RecordInfoFile, UnusableTextsAndMissingFoldersWriteNothing) {
    const CMyTime start = At("20200131", "090005");
    const CMyTime end = At("20200131", "090210");
    EXPECT_EQ(WriteRecordInfoFile(m_dir, start, end, "").result, RecordFileResult::kTooFewItems);
    EXPECT_EQ(WriteRecordInfoFile(m_dir, start, end, "01012345678").result,
              RecordFileResult::kTooFewItems);
    // Seven items, one short of the customer's number, are still too few.
    EXPECT_EQ(WriteRecordInfoFile(m_dir, start, end, "a__b__c__d__OUT__id__own").result,
              RecordFileResult::kTooFewItems);
    EXPECT_TRUE(Names().empty());

    // The path is filled in even though nothing is written, so a caller can report it. With an
    // empty folder it would point to the root, hence the check that no such file appeared.
    const RecordFileOutcome noDir = WriteRecordInfoFile("", start, end, m_text);
    EXPECT_EQ(noDir.result, RecordFileResult::kNoDirectory);
    EXPECT_EQ(noDir.path, "/20200131_090005__20200131_090210.txt");
    EXPECT_FALSE(fs::exists(noDir.path));

    // The writer does not create the folder; the system's error comes back in the outcome.
    const RecordFileOutcome missing = WriteRecordInfoFile(m_dir + "/gone", start, end, m_text);
    EXPECT_EQ(missing.result, RecordFileResult::kOpenFailed);
    EXPECT_EQ(missing.error, ENOENT);
}

// A kill cannot show a missing flush, so the order of the calls is watched: the file is flushed
// under its temporary name before it is renamed into place, and the folder after the rename.
TEST_F(RecordInfoFile, TheFileIsFlushedBeforeItIsRenamedIntoPlace) {
    kavro::test::CDurableFileWatch watch;
    const RecordFileOutcome out =
        WriteRecordInfoFile(m_dir, At("20200131", "090005"), At("20200131", "090210"), m_text);
    ASSERT_EQ(out.result, RecordFileResult::kWritten) << out.error;
    const auto renames = watch.RenamesTo(out.path);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_NE(renames[0].from, out.path);
    EXPECT_EQ(renames[0].from.rfind(m_dir + "/.", 0), 0u) << "a hidden name in the same folder";
    EXPECT_TRUE(renames[0].bFlushedBefore) << "renamed before its content reached the disk";
    EXPECT_TRUE(renames[0].bFolderFlushed) << "the rename itself was not flushed";
}

// The record text carries the customer's number: the file is the owner's alone even under a
// umask that lets others read new files.
TEST_F(RecordInfoFile, TheFileIsForTheOwnerAlone) {
    // With this mask a file requested as 0666 would end up as 0644, readable by others. The old
    // mask is put back before the first ASSERT, which could leave the test early.
    const ::mode_t previous = ::umask(022);
    const RecordFileOutcome out =
        WriteRecordInfoFile(m_dir, At("20200131", "090005"), At("20200131", "090210"), m_text);
    ::umask(previous);
    ASSERT_EQ(out.result, RecordFileResult::kWritten);
    struct stat st {};
    ASSERT_EQ(0, ::stat(out.path.c_str(), &st));
    // The mask drops the file type bits and keeps the permission bits along with setuid, setgid
    // and sticky.
    EXPECT_EQ(0600u, st.st_mode & 07777);
}

TEST_F(RecordInfoFile, AForeignTextIsWrittenWithItsPathItemsEncoded) {
    const RecordFileOutcome out =
        WriteRecordInfoFile(m_dir, At("20200131", "090005"), At("20200131", "090210"),
                            "10.0.0.5__../../x__svc__a__OUT__id/1__own__010__d__t__k__0__0");
    ASSERT_EQ(out.result, RecordFileResult::kWritten);
    // Items 1 and 5, counted from 0, contain a slash. The single dots of the address in item 0 are
    // left alone.
    EXPECT_EQ(out.encodedItems, 2u);
    EXPECT_EQ(Slurp(out.path),
              "10.0.0.5__%2E%2E%2F%2E%2E%2Fx__svc__a__OUT__id%2F1__own__010__d__t__k__0__0");
}

TEST_F(RecordInfoFile, OnlyRecordFileNamesMatchThePattern) {
    EXPECT_TRUE(IsRecordInfoFileName("20200131_090005__20200131_090210.txt"));
    // Besides temporary names, each of these breaks one rule: a cut extension, a date of seven
    // digits, a letter in the time, a hyphen for the underscore. The name with a single middle
    // underscore has the right total length, so a length check would not catch it.
    for (const char* name :
         {".20200131_090005__20200131_090210.txt.123.0.part",
          "20200131_090005__20200131_090210.txt.part", "20200131_090005__20200131_090210.tx",
          "2020013_090005__20200131_090210.txt", "20200131_09000a__20200131_090210.txt",
          "20200131-090005__20200131_090210.txt", "20200131_090005_20200131_0902100.txt", "",
          "x.txt"}) {
        EXPECT_FALSE(IsRecordInfoFileName(name)) << name;
    }
}

TEST_F(RecordInfoFile, OnlyStaleTemporaryFilesOfDeadWritersAreRemoved) {
    const std::string record = "20200131_090005__20200131_090210.txt";
    const std::string stale = "." + record + ".4242.7.part";
    const std::string fresh = "." + record + ".4242.8.part";
    for (const std::string& name : {record, stale, fresh, std::string(".other.part")})
        std::ofstream(m_dir + "/" + name) << "x";
    // One hour back is old enough to count as stale; fresh keeps the time of its creation.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(m_dir + "/" + stale, old);
    fs::last_write_time(m_dir + "/" + record, old);
    fs::last_write_time(m_dir + "/.other.part", old);
    // Removal needs both the form of a temporary record name and the age. Each survivor lacks one:
    // fresh is too new, the record has its final name, and .other.part does not have the form.
    EXPECT_EQ(RemoveStaleRecordParts(m_dir), 1);
    EXPECT_FALSE(fs::exists(m_dir + "/" + stale));
    EXPECT_TRUE(fs::exists(m_dir + "/" + fresh)) << "a writer of this moment";
    EXPECT_TRUE(fs::exists(m_dir + "/" + record));
    EXPECT_TRUE(fs::exists(m_dir + "/.other.part")) << "not a record writer's file";
    // A missing folder counts as nothing removed.
    EXPECT_EQ(RemoveStaleRecordParts(m_dir + "/gone"), 0);
}

TEST_F(RecordInfoFile, ReaderTakesTheFirstLineOfAtMostFiveHundredBytes) {
    struct Case {
        std::string content;
        std::string line;
    };
    const std::string longItem(600, '7');
    // The line ends at the first line break, then trailing blanks, tabs and carriage returns go.
    // The 600 digits are cut to kRecordLineMaxBytes. An empty file is a successful read of an
    // empty line, unlike a missing one.
    const Case cases[] = {
        {"a__b__c \t\r\n", "a__b__c"},
        {"first\r\nsecond", "first"},
        {longItem, longItem.substr(0, kRecordLineMaxBytes)},
        {"", ""},
        {"   ", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = m_dir + "/r" + std::to_string(i++);
        std::ofstream(path, std::ios::binary) << c.content;
        // Start values that the reader must overwrite, even when the line is empty and there is no
        // error.
        std::string line = "stale";
        int error = -1;
        ASSERT_TRUE(ReadRecordLine(path, &line, &error)) << path;
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(error, 0);
    }
    std::string line;
    int error = 0;
    EXPECT_FALSE(ReadRecordLine(m_dir + "/none", &line, &error));
    EXPECT_EQ(error, ENOENT);
}

// The sweep lists the folder while calls end. Whatever moment it lists, every file its pattern
// takes holds a whole record line, never a part of one: a record name only ever appears by a
// rename of a finished file, never by creating the file under that name and filling it.
TEST_F(RecordInfoFile, AReaderListingTheFolderNeverSeesAPartialFile) {
    constexpr int kFiles = 300;
    // Long enough that a write in pieces would be visible.
    const std::string text = m_text + "__" + std::string(400, '9');
    // The reader cuts a line at its limit, so the whole text of 520 bytes has to be cut in the
    // same way before comparing.
    const std::string expected = text.substr(0, kRecordLineMaxBytes);
#if defined(__linux__)
    // Names as the kernel reports them the moment they appear.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the writer starts, so no name is missed. IN_CREATE reports a file
    // made under a name, IN_MOVED_TO one renamed to it.
    ASSERT_GE(inotify_add_watch(watch, m_dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
#endif
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        CMyTime start = At("20200131", "000000");
        for (int i = 0; i < kFiles; ++i) {
            CMyTime end = start;
            end.AddSecond(1);
            if (WriteRecordInfoFile(m_dir, start, end, text).result != RecordFileResult::kWritten)
                failures++;
            // Start moves two seconds per round and end lies one after it, so the 300 names all
            // differ and no file is replaced.
            start.AddSecond(2);
        }
        done = true;
    });
    int seen = 0;
    int partial = 0;
    int createdInPlace = 0;
    int renamedIn = 0;
    // Shared by both ways of finding a name, the kernel's events and the listing. Reading happens
    // while the writer is still at work.
    auto check = [&](const std::string& path) {
        std::string line;
        if (!ReadRecordLine(path, &line))
            return;  // replaced in between: nothing was read
        ++seen;
        if (line != expected)
            ++partial;
    };
    bool last = false;
    while (!last) {
        // The flag is read before the pass. Read afterwards, it could turn true once the listing
        // was done, and the files written in between would not be looked at.
        last = done.load();  // one full pass after the writer has finished
#if defined(__linux__)
        // Aligned for inotify_event because the bytes are read through a pointer of that type.
        alignas(inotify_event) char buf[16384];
        pollfd pfd{watch, POLLIN, 0};
        // Waits at most 5 ms, so the folder is also listed when no event arrives.
        poll(&pfd, 1, 5);
        // The descriptor does not block: read returns -1 once the queue is empty, which ends the
        // loop.
        for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                // Events vary in length, the name following the fixed part. The step is taken
                // before the filter below, so a skipped event does not stall the loop.
                p += sizeof(inotify_event) + ev->len;
                const std::string name = ev->len > 0 ? ev->name : "";
                // Creating a temporary file raises an event as well; its name does not match, so
                // it is not counted as a record made in place.
                if (!IsRecordInfoFileName(name))
                    continue;
                if (ev->mask & IN_CREATE)
                    ++createdInPlace;
                if (ev->mask & IN_MOVED_TO)
                    ++renamedIn;
                // Read at once, when a file that had appeared too early would most likely still be
                // incomplete.
                check(m_dir + "/" + name);
            }
        }
#endif
        // With the error code, a folder that cannot be opened gives an empty listing instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_dir, ec)) {
            if (IsRecordInfoFileName(e.path().filename().string()))
                check(e.path().string());
        }
    }
    writer.join();
#if defined(__linux__)
    close(watch);
    EXPECT_EQ(createdInPlace, 0) << "a record name appeared before its content";
    // One rename for each file; the last pass has emptied the queue after the writer finished.
    EXPECT_EQ(renamedIn, kFiles);
#endif
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(partial, 0) << "of " << seen << " reads";
    // At least, because a file is read again on each pass and on its event. The last listing alone
    // gives 300.
    EXPECT_GE(seen, kFiles) << "the last listing saw every file";
    size_t records = 0;
    // Dot names are included, so leftover temporary files fail here.
    for (const std::string& name : Names()) {
        EXPECT_TRUE(IsRecordInfoFileName(name)) << "left behind: " << name;
        ++records;
    }
    EXPECT_EQ(records, static_cast<size_t>(kFiles));
}

}  // namespace
