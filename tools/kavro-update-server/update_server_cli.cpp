/*
 * Turns the argument list of the server tool into an UpdateServerOptions, or into an exit status
 * with its message printed. The validators at the top are attached to the options and reject a bad
 * value while the line is parsed, each with a text naming that value. Paths, folder and port are
 * written straight into the caller's command, while the faults and the huge length are first held
 * as text. Only after a successful parse is that text converted, with the same functions the
 * validators used, so both steps accept the same values.
 */
#include "tools/kavro-update-server/update_server_cli.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <ostream>

#include "foundation/decimal.h"
#include "tools/common/tool_cli.h"

namespace kavro::update {

namespace {

// An announced length stays far below what a 64-bit offset holds.
constexpr int64_t kLargestByteCount = int64_t{1} << 62;

const char* const kDescription =
    "kavro-update-server: serves FOLDER/version.htm, the application package of FOLDER, its "
    "SHA-256 and (with --signing-key) its signature over HTTP on 127.0.0.1, until SIGINT or "
    "SIGTERM (see tools/kavro-update-server/README.md).";

// A CLI11 validator reports success by returning an empty string and failure by returning the
// message. The other validators here follow the same rule.
CLI::Validator Folder() {
    return CLI::Validator(
        [](std::string& value) {
            struct stat st {};
            // stat follows symbolic links, so a link to a folder passes; a missing path and a
            // regular file get the same message.
            return ::stat(value.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                       ? std::string()
                       : "'" + value + "' is not a folder";
        },
        "");
}

// The lambda copies target and what because it runs during parsing, long after this call has
// returned. The accepted names depend on target, so a name valid for one of the four files can be
// refused for another.
CLI::Validator FaultOf(Target target, const std::string& what) {
    return CLI::Validator(
        [target, what](std::string& value) {
            // Serves only as the output ParseFault needs; the result is dropped here and the text
            // is parsed again once the whole line is accepted.
            Fault fault = Fault::kNone;
            return ParseFault(value, target, &fault) ? std::string()
                                                     : "'" + value + "' is not a fault of " + what +
                                                           " (" + FaultNames(target) + ")";
        },
        "");
}

CLI::Validator UrlPath() {
    return CLI::Validator(
        [](std::string& value) {
            // A '?' or '#' would end the path part of a URL, and a blank or line break would split
            // the HTTP request line. "/" alone passes, "a/b" and "/a b" do not.
            return !value.empty() && value[0] == '/' &&
                           value.find_first_of(" \t\r\n?#") == std::string::npos
                       ? std::string()
                       : "'" + value + "' is not a path beginning with '/'";
        },
        "");
}

// Gives no value for text that does not start with a digit, so "", "+5", "-5" and " 5" are refused
// before the number is read. The empty test must come first, as text[0] is looked at next.
std::optional<int64_t> ParseByteCount(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;  // no sign
    }
    return kavro::foundation::ParseDecimal(text, 1, kLargestByteCount);
}

CLI::Validator ByteCount() {
    return CLI::Validator(
        [](std::string& value) {
            return ParseByteCount(value) ? std::string()
                                         : "'" + value + "' is not a number of bytes from 1 to " +
                                               std::to_string(kLargestByteCount);
        },
        "");
}

}  // namespace

// The command may already be partly filled when a status is returned, for example when --no-digest
// conflicts with a digest fault, so use it only after -1.
int ParseUpdateServerCommandLine(const std::vector<std::string>& args,
                                 CUpdateServerCommand* command, std::ostream& out,
                                 std::ostream& err) {
    CLI::App app(kDescription, "kavro-update-server");
    app.allow_extras();  // reported by ParseCommandLine, naming what is left over
    app.footer(FaultHelp());
    tools::UseToolFormatter(app);
    UpdateServerOptions& o = command->options;
    // The fault texts start as "none", so an option left out goes through the same conversion as
    // one that was given.
    std::string versionFault = "none";
    std::string packageFault = "none";
    std::string digestFault = "none";
    std::string signatureFault = "none";
    // Starts from the length already in the options, so without --huge-length the text converts
    // back to the same number: 2147483648 by default.
    std::string hugeLength = std::to_string(o.nHugeLength);
    bool noDigest = false;
    app.add_option("--folder", o.strFolder, "folder holding version.htm and the package")
        ->type_name("DIR")
        ->required()
        ->check(Folder());
    app.add_option("--port", o.nPort, "port on 127.0.0.1 (default 0: any free port)")
        ->type_name("N")
        ->check(tools::WholeNumber(0, 65535, "port number"));
    app.add_option("--port-file", command->strPortFile, "write the port there once listening")
        ->type_name("FILE");
    app.add_option("--version-path", o.strVersionPath,
                   "path of the version list (default " + o.strVersionPath + ")")
        ->type_name("PATH")
        ->check(UrlPath());
    app.add_option("--package-path", o.strPackagePath,
                   "path of the package (default " + o.strPackagePath + ")")
        ->type_name("PATH")
        ->check(UrlPath());
    app.add_option("--signing-key", o.strSigningKeyFile,
                   "Ed25519 private key in PEM: sign the package, published at its path + .sig")
        ->type_name("FILE");
    app.add_option("--version-fault", versionFault, "fault of the version list (below)")
        ->type_name("FAULT")
        ->check(FaultOf(Target::kVersionList, "the version list"));
    app.add_option("--package-fault", packageFault, "fault of the package (below)")
        ->type_name("FAULT")
        ->check(FaultOf(Target::kPackage, "the package"));
    app.add_option("--digest-fault", digestFault, "fault of the digest (below)")
        ->type_name("FAULT")
        ->check(FaultOf(Target::kDigest, "the digest"));
    app.add_option("--signature-fault", signatureFault, "fault of the signature (below)")
        ->type_name("FAULT")
        ->check(FaultOf(Target::kSignature, "the signature"));
    app.add_flag("--no-digest", noDigest, "publish no digest (the same as --digest-fault 404)");
    app.add_option("--huge-length", hugeLength,
                   "the length the package fault huge announces (default 2147483648)")
        ->type_name("BYTES")
        ->check(ByteCount());
    const int parsed = tools::ParseCommandLine(app, args, out, err);
    if (parsed >= 0) {
        return parsed;
    }
    // The results need no check: each text is either the initial "none" or has passed FaultOf with
    // the same target.
    ParseFault(versionFault, Target::kVersionList, &o.versionFault);
    ParseFault(packageFault, Target::kPackage, &o.packageFault);
    ParseFault(digestFault, Target::kDigest, &o.digestFault);
    ParseFault(signatureFault, Target::kSignature, &o.signatureFault);
    if (noDigest) {
        // The text is compared, so --no-digest beside an explicit --digest-fault none is accepted
        // and gives 404.
        if (digestFault != "none") {
            return tools::UsageError(app, "--no-digest and --digest-fault exclude each other", err);
        }
        o.digestFault = Fault::kNotFound;
    }
    // ByteCount has already vetted a text given by the user; the fallback keeps the length that
    // was there before.
    o.nHugeLength = ParseByteCount(hugeLength).value_or(o.nHugeLength);
    return -1;
}

}  // namespace kavro::update
