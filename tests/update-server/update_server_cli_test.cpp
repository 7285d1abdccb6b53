// kavro-update-server's command line: usage errors as every tool of the project reports them
// (program name, the option and value at fault, exit status 2), the help with each fault under
// the heading of what it applies to, and the options a valid line gives the server.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kavro-update-server/update_server_cli.h"

namespace kavro::update {
namespace {

// Everything one parse leaves behind, held by value so that a test can check it after the streams
// are gone.
struct CRun {
    int status;
    std::string out;
    std::string err;
    CUpdateServerCommand command;
};

// Runs the parser in-process on string streams in place of the console, so what it prints can be
// compared exactly. The arguments go in without the program name, and each call fills a fresh
// command, so no option carries over from an earlier line.
CRun ParseLine(const std::vector<std::string>& args) {
    CRun run;
    std::ostringstream out;
    std::ostringstream err;
    run.status = ParseUpdateServerCommandLine(args, &run.command, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A folder that exists, which leaves the option under test as the only thing wrong in a line.
const std::string kFolder = ::testing::TempDir();

TEST(UpdateServerCommandLine, AUsageErrorNamesTheOptionAndEndsWithStatus2) {
    // The order counts as well as the names, because the message is compared as a whole string.
    const std::string packageFaults =
        "none, 404, 500, drop, stall, cut, cut-no-length, trickle, slow, no-length, huge, "
        "redirect-host, redirect-port, redirect-same";
    // Several values sit just past a limit or belong elsewhere: 65536 is one above the highest
    // port, and 'huge' is a package fault that the version list refuses. The upper bound for
    // --huge-length, 4611686018427387904, is 2^62.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "--folder is required"},
        {{"--folder", "/no/such/folder"}, "--folder: '/no/such/folder' is not a folder"},
        {{"--folder", kFolder, "--port", "abc"},
         "--port: 'abc' is not a port number from 0 to 65535"},
        {{"--folder", kFolder, "--port", "65536"},
         "--port: '65536' is not a port number from 0 to 65535"},
        {{"--folder", kFolder, "--port"}, "--port needs a value"},
        {{"--folder", kFolder, "--package-fault", "wrong"},
         "--package-fault: 'wrong' is not a fault of the package (" + packageFaults + ")"},
        {{"--folder", kFolder, "--version-fault", "huge"},
         "--version-fault: 'huge' is not a fault of the version list (none, 404, 500, drop, "
         "stall, cut, trickle, no-length)"},
        {{"--folder", kFolder, "--digest-fault", "cut"},
         "--digest-fault: 'cut' is not a fault of the digest (none, 404, 500, drop, stall, "
         "wrong, uppercase)"},
        {{"--folder", kFolder, "--signature-fault", "uppercase"},
         "--signature-fault: 'uppercase' is not a fault of the signature (none, 404, 500, drop, "
         "stall, wrong)"},
        {{"--folder", kFolder, "--huge-length", "0"},
         "--huge-length: '0' is not a number of bytes from 1 to 4611686018427387904"},
        {{"--folder", kFolder, "--huge-length", "+5"},
         "--huge-length: '+5' is not a number of bytes from 1 to 4611686018427387904"},
        {{"--folder", kFolder, "--package-path", "crm/x.apk"},
         "--package-path: 'crm/x.apk' is not a path beginning with '/'"},
        {{"--folder", kFolder, "--no-digest", "--digest-fault", "500"},
         "--no-digest and --digest-fault exclude each other"},
        {{"--folder", kFolder, "--bogus"}, "unknown argument '--bogus'"},
        {{"--folder", kFolder, "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const CRun run = ParseLine(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Comparing the whole text means a second reported fault or a missing final newline fails
        // too.
        EXPECT_EQ(run.err, "kavro-update-server: " + c.error +
                               "\nrun 'kavro-update-server --help' for the usage\n");
    }
}

// The help's fault sections, by heading: the names listed under each.
std::map<std::string, std::set<std::string>> FaultSections(const std::string& help) {
    std::map<std::string, std::set<std::string>> sections;
    std::istringstream in(help);
    std::string line;
    std::string heading;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("Faults of ", 0) == 0) {
            heading = line;
        } else if (!heading.empty() && line.rfind("  ", 0) == 0) {
            // The name runs from column 2 to the next space: for "  drop  text" find gives 6, and
            // 6 - 2 takes the 4 characters of "drop". Without a later space the length is huge and
            // substr stops at the line's end. A line indented deeper would add an empty name.
            sections[heading].insert(line.substr(2, line.find(' ', 2) - 2));
        } else {
            // Any other line, a blank one included, closes the section, so indented lines after it
            // are not taken for faults.
            heading.clear();
        }
    }
    return sections;
}

TEST(UpdateServerCommandLine, TheHelpListsEachFaultUnderWhatItAppliesTo) {
    const CRun run = ParseLine({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("kavro-update-server: ", 0), 0u);
    EXPECT_NE(run.out.find("usage: kavro-update-server [options]"), std::string::npos);
    for (const char* option :
         {"--folder DIR", "--port N", "--port-file FILE", "--version-path PATH",
          "--package-path PATH", "--signing-key FILE", "--version-fault FAULT",
          "--package-fault FAULT", "--digest-fault FAULT", "--signature-fault FAULT", "--no-digest",
          "--huge-length BYTES"}) {
        // The two spaces before and the one after tie the match to a whole option entry, not to
        // part of a longer word.
        EXPECT_NE(run.out.find("  " + std::string(option) + " "), std::string::npos) << option;
    }
    const auto sections = FaultSections(run.out);
    const struct {
        std::string heading;
        Target target;
    } headings[] = {
        {"Faults of the version list (--version-fault FAULT):", Target::kVersionList},
        {"Faults of the package (--package-fault FAULT):", Target::kPackage},
        {"Faults of the digest, PACKAGE.sha256 (--digest-fault FAULT):", Target::kDigest},
        {"Faults of the signature, PACKAGE.sig (--signature-fault FAULT):", Target::kSignature},
    };
    ASSERT_EQ(sections.size(), 4u);
    // The union over all sections; a name listed under several headings, such as "drop", counts
    // once.
    std::set<std::string> everyName;
    for (const auto& [heading, names] : sections) {
        everyName.insert(names.begin(), names.end());
    }
    // The 14 package names plus "wrong" and "uppercase"; the version list and the signature add
    // none of their own.
    EXPECT_EQ(everyName.size(), 16u);
    // A fault is listed under a heading exactly when that option takes it.
    for (const auto& h : headings) {
        // Stops the test before at() below would throw on a missing heading.
        ASSERT_EQ(sections.count(h.heading), 1u) << h.heading;
        for (const std::string& name : everyName) {
            Fault fault = Fault::kNone;
            // Checks both directions: a listed name the parser refuses fails, and so does an
            // accepted name the help leaves out. "huge", for one, must be refused for three of the
            // four targets.
            EXPECT_EQ(sections.at(h.heading).count(name) == 1, ParseFault(name, h.target, &fault))
                << h.heading << " " << name;
        }
    }
}

TEST(UpdateServerCommandLine, AValidLineGivesTheServerItsOptions) {
    CRun run = ParseLine({"--folder", kFolder, "--port", "8099", "--port-file", "/tmp/p",
                          "--package-fault", "huge", "--huge-length", "1152921504606846976",
                          "--signature-fault", "wrong", "--no-digest", "--signing-key", "/k.pem"});
    // -1 is no exit status: it tells that the line was valid and the server is to run, unlike 0
    // after the help and 2 after an error.
    ASSERT_EQ(run.status, -1) << run.err;
    // Refers into run, so it is read only before run is assigned again below.
    const UpdateServerOptions& o = run.command.options;
    EXPECT_EQ(o.strFolder, kFolder);
    EXPECT_EQ(o.nPort, 8099);
    EXPECT_EQ(run.command.strPortFile, "/tmp/p");
    EXPECT_EQ(o.packageFault, Fault::kHugeLength);
    // 1152921504606846976 is 2^60, beyond 32 bits, so a narrower conversion on the way would show
    // here.
    EXPECT_EQ(o.nHugeLength, int64_t{1} << 60);
    // --no-digest arrives as a fault of the digest, in the same field that --digest-fault sets, so
    // the two cannot be combined.
    EXPECT_EQ(o.digestFault, Fault::kNotFound);
    EXPECT_EQ(o.signatureFault, Fault::kWrong);
    EXPECT_EQ(o.versionFault, Fault::kNone);
    EXPECT_EQ(o.strSigningKeyFile, "/k.pem");

    // The second line omits the port and the huge length to show their defaults: 0, and 2 << 30,
    // which is 2147483648 bytes.
    run =
        ParseLine({"--folder", kFolder, "--version-fault", "drop", "--digest-fault", "uppercase"});
    ASSERT_EQ(run.status, -1) << run.err;
    EXPECT_EQ(run.command.options.versionFault, Fault::kDrop);
    EXPECT_EQ(run.command.options.digestFault, Fault::kUppercase);
    EXPECT_EQ(run.command.options.nHugeLength, int64_t{2} << 30);
    EXPECT_EQ(run.command.options.nPort, 0);
}

}  // namespace
}  // namespace kavro::update
