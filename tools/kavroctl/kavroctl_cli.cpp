#include "tools/kavroctl/kavroctl_cli.h"

#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>

#include "engine/debug_log.h"
#include "foundation/config_file.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/login_process.h"
#include "protocol/popup_message.h"
#include "protocol/request_process.h"
#include "protocol/server_env.h"
#include "tools/kavroctl/recordings.h"
#include "tools/kavroctl/sftp_check.h"

namespace {

constexpr const char* kUsage =
    "usage: kavroctl [--server ADDR] [--port N] --key-file FILE [options] COMMAND ...\n"
    "commands:\n"
    "  encrypt TEXT                          print the hexadecimal form of TEXT\n"
    "  decrypt HEX                           print the plain text (padding included)\n"
    "  login USER SVC AGENT PHONE --password-file FILE [--ignore]\n"
    "  logout USER SVC AGENT TOKEN SECONDS\n"
    "  request TYPE --ident USER SVC AGENT --token TOKEN [--p N VALUE]...\n"
    "                                        TYPE 1-15 (work codes 1003-1017)\n"
    "  sftp-check HOST PORT FOLDER SECRETS_FILE   check the upload server (own options: "
    "sftp-check --help)\n"
    "  recordings [DATA_FOLDER]                    pending recordings and why (recordings --help)\n"
    "options:\n"
    "  --connect-timeout S   connect time limit in seconds (default 10)\n"
    "  --timeout S           send and receive time limit in seconds (default 50)\n"
    "  --log-dir DIR         write the application log lines of the exchange into DIR\n"
    "  --verbose             show the transport's debug trace on stderr\n"
    "output (tab-separated): sent, result, message, field N, item, row, value\n";

// Secret reply fields are shown masked: the upload password of a login reply is field 7.
constexpr size_t kLoginPasswordField = 7;
constexpr const char* kMask = "********";

struct Options {
    std::string server;
    int port = CServerEnv::kDefaultPort;
    std::string keyFile;
    std::string passwordFile;
    bool ignore = false;
    bool verbose = false;
    std::string logDir;
    int connectTimeout = -1;
    int timeout = -1;
    std::vector<std::string> ident;
    bool haveIdent = false;
    std::string token;
    bool haveToken = false;
    std::map<int, std::string> params;
    std::vector<std::string> positional;
};

bool ParseInt(const std::string& text, int lo, int hi, int* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

// Parses the arguments; on failure returns false with a message.
bool ParseArgs(const std::vector<std::string>& args, Options* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto need = [&](size_t n) {
            if (i + n >= args.size()) {
                *error = a + " needs " + std::to_string(n) + " value(s)";
                return false;
            }
            return true;
        };
        if (a == "--server") {
            if (!need(1))
                return false;
            o->server = args[++i];
        } else if (a == "--port") {
            if (!need(1))
                return false;
            if (!ParseInt(args[++i], 1, 65535, &o->port)) {
                *error = "--port must be 1-65535";
                return false;
            }
        } else if (a == "--key-file") {
            if (!need(1))
                return false;
            o->keyFile = args[++i];
        } else if (a == "--password-file") {
            if (!need(1))
                return false;
            o->passwordFile = args[++i];
        } else if (a == "--ignore") {
            o->ignore = true;
        } else if (a == "--verbose") {
            o->verbose = true;
        } else if (a == "--log-dir") {
            if (!need(1))
                return false;
            o->logDir = args[++i];
        } else if (a == "--connect-timeout" || a == "--timeout") {
            if (!need(1))
                return false;
            int v = 0;
            if (!ParseInt(args[++i], 1, 3600, &v)) {
                *error = a + " must be 1-3600 seconds";
                return false;
            }
            (a == "--timeout" ? o->timeout : o->connectTimeout) = v;
        } else if (a == "--ident") {
            if (!need(3))
                return false;
            o->ident = {args[i + 1], args[i + 2], args[i + 3]};
            o->haveIdent = true;
            i += 3;
        } else if (a == "--token") {
            if (!need(1))
                return false;
            o->token = args[++i];
            o->haveToken = true;
        } else if (a == "--p") {
            if (!need(2))
                return false;
            int n = 0;
            if (!ParseInt(args[i + 1], 1, 19, &n)) {
                *error = "--p takes a parameter number 1-19 and a value";
                return false;
            }
            o->params[n] = args[i + 2];
            i += 2;
        } else if (a == "--password") {
            *error = "passwords are read from a file: use --password-file FILE";
            return false;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            *error = "unknown option " + a;
            return false;
        } else {
            o->positional.push_back(a);
        }
    }
    return true;
}

void PrintFields(std::ostream& out, const CBasicInfo& info, bool maskLoginPassword) {
    for (size_t i = 0; i < info.FieldCount(); ++i) {
        const bool mask = maskLoginPassword && i == kLoginPasswordField && !info.Field(i).empty();
        out << "field\t" << i << "\t" << (mask ? kMask : info.Field(i)) << "\n";
    }
}

void PrintResult(std::ostream& out, const std::string& result) {
    out << "result\t" << result << "\n";
    const std::string message = GetPopupMessage(result);
    if (!message.empty()) {
        std::string oneLine = message;
        for (char& c : oneLine) {
            if (c == '\n')
                c = ' ';
        }
        out << "message\t" << oneLine << "\n";
    }
}

int CmdCipher(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 2) {
        err << kUsage;
        return 2;
    }
    try {
        if (o.positional[0] == "encrypt") {
            out << g_SrvEnv.Cipher().Encrypt(o.positional[1]) << "\n";
        } else {
            out << g_SrvEnv.Cipher().Decrypt(o.positional[1]) << "\n";
        }
    } catch (const CAESException& e) {
        err << e.what() << "\n";
        return 1;
    }
    return 0;
}

int CmdLogin(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 5 || o.passwordFile.empty()) {
        err << "login needs USER SVC AGENT PHONE and --password-file FILE\n" << kUsage;
        return 2;
    }
    std::string password;
    std::string error;
    if (!ReadSecretFile(o.passwordFile, &password, &error)) {
        err << "kavroctl: " << error << "\n";
        return 2;
    }
    CLoginProcess login;
    login.m_LoginInfo.m_strUserID = o.positional[1];
    login.m_LoginInfo.m_strSvcID = o.positional[2];
    login.m_LoginInfo.m_strAgentNm = o.positional[3];
    login.m_LoginInfo.m_strPhoneNumber = o.positional[4];
    login.m_LoginInfo.m_strPassword = password;
    login.m_LoginInfo.m_strIgnore = o.ignore ? "Ignore" : "";
    login.m_bLogin = true;
    {
        // Show what is sent with the password masked: it never reaches the terminal.
        CLoginProcess shown = login;
        if (!password.empty()) {
            shown.m_LoginInfo.m_strPassword = kMask;
        }
        out << "sent\t" << shown.PlainText() << "\n";
    }
    SetPopupMessageHooks({[] { return true; }, [] {}});
    if (!login.Query(true)) {
        err << login.m_strError << "\n";
        return 1;
    }
    PrintResult(out, login.m_strResult);
    PrintFields(out, login.m_LoginInfo, true);
    return 0;
}

int CmdLogout(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 6) {
        err << "logout needs USER SVC AGENT TOKEN SECONDS\n" << kUsage;
        return 2;
    }
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = o.positional[1];
    logout.m_LoginInfo.m_strSvcID = o.positional[2];
    logout.m_LoginInfo.m_strAgentNm = o.positional[3];
    logout.m_strToken = o.positional[4];
    logout.m_strConnectSec = o.positional[5];
    logout.m_bLogin = false;
    out << "sent\t" << logout.PlainText() << "\n";
    SetPopupMessageHooks({[] { return false; }, [] {}});
    if (!logout.Query(false)) {
        err << logout.m_strError << "\n";
        return 1;
    }
    PrintResult(out, logout.m_strResult);
    PrintFields(out, logout.m_LoginInfo, false);
    return 0;
}

int CmdRequest(const Options& o, std::ostream& out, std::ostream& err) {
    int type = 0;
    if (o.positional.size() != 2 || !ParseInt(o.positional[1], 1, 15, &type) || !o.haveIdent ||
        !o.haveToken) {
        err << "request needs TYPE (1-15), --ident USER SVC AGENT and --token TOKEN\n" << kUsage;
        return 2;
    }
    g_strUserID.Set(o.ident[0]);
    g_strSVCID.Set(o.ident[1]);
    g_strAgentNm.Set(o.ident[2]);
    g_strToken.Set(o.token);
    CRequestProcess req;
    req.m_eReq = type;
    for (const auto& [n, value] : o.params) {
        req.Param(n) = value;
    }
    out << "sent\t" << req.PlainText() << "\n";
    SetPopupMessageHooks({[] { return false; }, [] {}});
    if (!req.Query()) {
        err << (req.m_strError.empty() ? "reply could not be decrypted" : req.m_strError) << "\n";
        return 1;
    }
    PrintResult(out, req.m_strResult);
    PrintFields(out, req.m_ReplyInfo, false);
    for (const auto& item : req.m_vtReplyItems) {
        out << "item\t" << item << "\n";
    }
    for (const auto& row : req.m_vtReplyRows) {
        out << "row";
        for (const auto& col : row) {
            out << "\t" << col;
        }
        out << "\n";
    }
    if (req.m_strResult == "0000" && type == CRequestProcess::REQ_CALL_START) {
        out << "value\t" << req.m_strParam16 << "\n";
    }
    if (req.m_strResult == "0000" && type == CRequestProcess::REQ_RESULT_COUNT) {
        out << "value\t" << req.m_strParam17 << "\n";
    }
    return 0;
}

}  // namespace

int RunKavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "sftp-check") {
        return RunSftpCheckCommand({args.begin() + 1, args.end()}, out, err);
    }
    if (!args.empty() && args[0] == "recordings") {
        return RunRecordingsCommand({args.begin() + 1, args.end()}, out, err);
    }
    Options o;
    std::string error;
    if (!ParseArgs(args, &o, &error)) {
        err << "kavroctl: " << error << "\n" << kUsage;
        return 2;
    }
    if (o.positional.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = o.positional[0];
    const bool cipherOnly = command == "encrypt" || command == "decrypt";
    if (!cipherOnly && command != "login" && command != "logout" && command != "request") {
        err << "kavroctl: unknown command " << command << "\n" << kUsage;
        return 2;
    }
    if (o.keyFile.empty()) {
        err << "kavroctl: --key-file FILE is required\n" << kUsage;
        return 2;
    }
    std::string key;
    if (!ReadSecretFile(o.keyFile, &key, &error) || !g_SrvEnv.SetProtocolKey(key, &error)) {
        err << "kavroctl: " << o.keyFile << ": " << error << "\n";
        return 2;
    }
    kavro::engine::SetDebugToStderr(o.verbose);
    g_strLogDir.Set(o.logDir);
    if (cipherOnly) {
        return CmdCipher(o, out, err);
    }
    if (o.server.empty()) {
        err << "kavroctl: --server ADDR is required for " << command << "\n";
        return 2;
    }
    g_SrvEnv.SetAddress(o.server);
    g_SrvEnv.SetPort(o.port);
    if (o.connectTimeout > 0) {
        TimeLimits().nConnectSeconds = o.connectTimeout;
    }
    if (o.timeout > 0) {
        TimeLimits().nSendMs = o.timeout * 1000;
        TimeLimits().nRecvMs = o.timeout * 1000;
    }
    // A single command-line exchange has no other request to wait for.
    TimeLimits().nBusyReleaseSleepMs = 0;
    if (command == "login") {
        return CmdLogin(o, out, err);
    }
    if (command == "logout") {
        return CmdLogout(o, out, err);
    }
    return CmdRequest(o, out, err);
}
