// The KAVRO exchanges of kavroctl: login, logout and the work requests "1003" to "1017".
#include <chrono>
#include <cstdio>
#include <ostream>

#include "foundation/config_file.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/login_process.h"
#include "protocol/popup_message.h"
#include "protocol/request_process.h"
#include "tools/common/tool_cli.h"
#include "tools/kavroctl/kavroctl_command.h"
#include "tools/kavroctl/kavroctl_failure.h"
#include "tools/kavroctl/kavroctl_output.h"
#include "tools/kavroctl/kavroctl_token.h"

namespace kavro::ctl {

namespace {

// Secret reply fields are shown masked: the upload password of a login reply is field 7.
constexpr size_t kLoginPasswordField = 7;
// The session token of a login reply.
constexpr size_t kLoginTokenField = 2;

// The refusal that asks whether to take over a session left open elsewhere.
constexpr const char* kSessionOpenCode = "9915";

// One row of the request help. A type's work code is its number plus 1002, so 1 is 1003 and 15 is
// 1017.
struct CRequestType {
    int nType;
    const char* pszWhat;
};

// RequestTypeOf has limits of its own for the range 1-15, so a row added here also needs those
// widened. RequestTypeTable pads the text to 38 columns; the longest one here has 37.
constexpr CRequestType kRequestTypes[] = {
    {1, "consult codes"},
    {2, "preview titles"},
    {3, "preview list"},
    {4, "reserved calls"},
    {5, "prospects"},
    {6, "recall search"},
    {7, "completed-call titles"},
    {8, "completed calls"},
    {9, "call history of a customer"},
    {10, "information query by telephone number"},
    {11, "call start (a call ID)"},
    {12, "call result"},
    {13, "dropped call"},
    {14, "result counts"},
    {15, "statistics"},
};

std::string ParamList(int type) {
    std::string list;
    for (int n : CRequestProcess::FieldsOf(type)) {
        list += (list.empty() ? "" : " ") + std::to_string(n);
    }
    return list.empty() ? "none" : list;
}

// Runs one exchange (login, logout or a work request) and, when it fails, says on err what went
// wrong. True when the reply was read.
template <typename Exchange>
bool RunExchange(const CCtlContext& context, CBaseProcess& process, Exchange exchange,
                 std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    if (exchange()) {
        return true;
    }
    CExchangeFailure failure;
    failure.strError = process.m_strError;
    failure.eRefusal = process.m_eRefusal;
    failure.nReplyBytes = process.m_nReplyBytes;
    failure.dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    failure.nConnectSeconds = TimeLimits().nConnectSeconds;
    failure.nRecvSeconds = TimeLimits().nRecvMs / 1000;
    err << "kavroctl: " << DescribeFailure(failure, context.strServer, context.nPort) << "\n";
    return false;
}

class CLoginCommand : public CCtlCommand {
  public:
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub = app.add_subcommand("login", "log an agent in (work code 1001)");
        sub->add_option("USER", m_strUser, "user ID")->required();
        sub->add_option("SVC", m_strSvc, "service ID")->required();
        sub->add_option("AGENT", m_strAgent, "agent name")->required();
        sub->add_option("PHONE", m_strPhone, "the phone's number")->required();
        sub->add_option("--password-file", m_strPasswordFile,
                        "file holding the agent's password, private to its owner (chmod 600)")
            ->type_name("FILE")
            ->required();
        sub->add_flag("--ignore", m_bIgnore,
                      "take over a session that is open elsewhere (the answer to 9915)");
        sub->add_option("--save-token", m_strSaveToken,
                        "write the session token of a successful login into FILE (mode 0600)")
            ->type_name("FILE");
        sub->footer(
            "Prints: sent (password masked), result, message, field N VALUE (the upload\n"
            "password masked). Field 2 is the session token, shown as ******** unless\n"
            "--show-token is given; --save-token keeps it without showing it.\n");
        return sub;
    }
    int Run(const CCtlContext& context, std::ostream& out, std::ostream& err) override {
        std::string password;
        std::string error;
        if (!ReadSecretFile(m_strPasswordFile, &password, &error)) {
            err << "kavroctl: --password-file: " << error << "\n";
            return tools::kExitUsage;
        }
        CLoginProcess login;
        login.m_LoginInfo.m_strUserID = m_strUser;
        login.m_LoginInfo.m_strSvcID = m_strSvc;
        login.m_LoginInfo.m_strAgentNm = m_strAgent;
        login.m_LoginInfo.m_strPhoneNumber = m_strPhone;
        login.m_LoginInfo.m_strPassword = password;
        login.m_LoginInfo.m_strIgnore = m_bIgnore ? "Ignore" : "";
        login.m_bLogin = true;
        {
            // Show what is sent with the password masked: it never reaches the terminal.
            CLoginProcess shown = login;
            if (!password.empty()) {
                shown.m_LoginInfo.m_strPassword = kMask;
            }
            out << "sent\t" << EscapeField(shown.PlainText()) << "\n";
        }
        password.assign(password.size(), '\0');
        SetPopupMessageHooks({[] { return true; }, [] {}});
        if (!RunExchange(
                context, login, [&] { return login.Query(true); }, err)) {
            return 1;
        }
        PrintResult(out, login.m_strResult);
        if (context.bShowToken) {
            PrintFields(out, login.m_LoginInfo, {kLoginPasswordField});
        } else {
            PrintFields(out, login.m_LoginInfo, {kLoginTokenField, kLoginPasswordField});
        }
        if (login.m_strResult == kSessionOpenCode && !m_bIgnore) {
            err << "kavroctl: the agent has a session open elsewhere; log in again with --ignore "
                   "to take it over\n";
        }
        if (!m_strSaveToken.empty()) {
            const std::string& token = login.m_LoginInfo.Field(kLoginTokenField);
            if (login.m_strResult != "0000" || token.empty()) {
                err << "kavroctl: --save-token: the login gave no session token (result "
                    << EscapeField(login.m_strResult) << "); " << m_strSaveToken
                    << " is left as it was\n";
            } else if (!SaveToken(m_strSaveToken, token, &error)) {
                err << "kavroctl: " << error << "\n";
                return 1;
            }
        }
        return 0;
    }

  private:
    std::string m_strUser, m_strSvc, m_strAgent, m_strPhone;
    std::string m_strPasswordFile;
    bool m_bIgnore = false;
    // Empty when --save-token was not given, and then nothing is written.
    std::string m_strSaveToken;
};

class CLogoutCommand : public CCtlCommand {
  public:
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub = app.add_subcommand("logout", "log an agent out (work code 1002)");
        sub->add_option("USER", m_strUser, "user ID")->required();
        sub->add_option("SVC", m_strSvc, "service ID")->required();
        sub->add_option("AGENT", m_strAgent, "agent name")->required();
        sub->add_option("SECONDS", m_strSeconds, "seconds connected since the last call")
            ->required()
            ->check(tools::WholeNumber(0, 999999999, "number of seconds"));
        sub->add_option("--token-file", m_strTokenFile,
                        "file holding the session token (mode 0600), or - for standard input")
            ->type_name("FILE")
            ->required();
        return sub;
    }
    int Run(const CCtlContext& context, std::ostream& out, std::ostream& err) override {
        std::string error;
        CLoginProcess logout;
        if (!ReadToken(m_strTokenFile, *context.pIn, &logout.m_strToken, &error)) {
            err << "kavroctl: " << error << "\n";
            return tools::kExitUsage;
        }
        logout.m_LoginInfo.m_strUserID = m_strUser;
        logout.m_LoginInfo.m_strSvcID = m_strSvc;
        logout.m_LoginInfo.m_strAgentNm = m_strAgent;
        logout.m_strConnectSec = m_strSeconds;
        logout.m_bLogin = false;
        {
            // The session token is shown masked unless --show-token asks for it.
            CLoginProcess shown = logout;
            if (!context.bShowToken && !shown.m_strToken.empty()) {
                shown.m_strToken = kMask;
            }
            out << "sent\t" << EscapeField(shown.PlainText()) << "\n";
        }
        SetPopupMessageHooks({[] { return false; }, [] {}});
        if (!RunExchange(
                context, logout, [&] { return logout.Query(false); }, err)) {
            return 1;
        }
        PrintResult(out, logout.m_strResult);
        PrintFields(out, logout.m_LoginInfo, {});
        return 0;
    }

  private:
    std::string m_strUser, m_strSvc, m_strAgent, m_strSeconds;
    std::string m_strTokenFile;
};

class CRequestCommand : public CCtlCommand {
  public:
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub = app.add_subcommand("request", "a work request (work codes 1003-1017)");
        sub->add_option("TYPE", m_strType, "request type 1-15, or its work code 1003-1017")
            ->required()
            ->check(CLI::Validator(
                [](std::string& value) {
                    return RequestTypeOf(value) != 0
                               ? std::string()
                               : "'" + value +
                                     "' is not a request type (1-15, or a work code 1003-1017; "
                                     "see 'kavroctl help request')";
                },
                ""));
        sub->add_option("--ident", m_vtIdent, "the agent: user ID, service ID, agent name")
            ->type_name("USER SVC AGENT")
            ->expected(3)
            ->required();
        sub->add_option("--token-file", m_strTokenFile,
                        "file holding the session token (mode 0600), or - for standard input")
            ->type_name("FILE")
            ->required();
        sub->add_option("--p", m_vtParams, "sets parameter N (1-19) of the request to VALUE")
            ->type_size(2)
            ->type_name("N VALUE");
        sub->footer("Request types (parameters sent, in order):\n" + RequestTypeTable() +
                    "Prints: sent, result, message, field N VALUE, item VALUE (one-row replies),\n"
                    "row C0 C1 ... (list replies), value VALUE (1013, 1016).\n");
        return sub;
    }
    int Run(const CCtlContext& context, std::ostream& out, std::ostream& err) override {
        // --p N VALUE: pairs, as given.
        std::vector<std::pair<int, std::string>> params;
        for (size_t i = 0; i + 1 < m_vtParams.size(); i += 2) {
            long n = 0;
            if (!tools::ParseWholeNumber(m_vtParams[i], 1, 19, &n)) {
                err << "kavroctl: --p: '" << EscapeField(m_vtParams[i])
                    << "' is not a parameter number from 1 to 19\n";
                return tools::kExitUsage;
            }
            params.emplace_back(static_cast<int>(n), m_vtParams[i + 1]);
        }
        std::string token;
        std::string error;
        if (!ReadToken(m_strTokenFile, *context.pIn, &token, &error)) {
            err << "kavroctl: " << error << "\n";
            return tools::kExitUsage;
        }
        const int type = RequestTypeOf(m_strType);
        g_strUserID.Set(m_vtIdent[0]);
        g_strSVCID.Set(m_vtIdent[1]);
        g_strAgentNm.Set(m_vtIdent[2]);
        CRequestProcess req;
        req.m_eReq = type;
        for (const auto& [n, value] : params) {
            req.Param(n) = value;
        }
        // The request carries the session token: shown masked unless --show-token asks for it.
        g_strToken.Set(context.bShowToken || token.empty() ? token : std::string(kMask));
        out << "sent\t" << EscapeField(req.PlainText()) << "\n";
        g_strToken.Set(token);
        SetPopupMessageHooks({[] { return false; }, [] {}});
        if (!RunExchange(
                context, req, [&] { return req.Query(); }, err)) {
            return 1;
        }
        PrintResult(out, req.m_strResult);
        PrintFields(out, req.m_ReplyInfo, {});
        for (const auto& item : req.m_vtReplyItems) {
            out << "item\t" << EscapeField(item) << "\n";
        }
        for (const auto& row : req.m_vtReplyRows) {
            out << "row";
            for (const auto& col : row) {
                out << "\t" << EscapeField(col);
            }
            out << "\n";
        }
        if (req.m_strResult == "0000" && (type == CRequestProcess::REQ_CALL_START ||
                                          type == CRequestProcess::REQ_RESULT_COUNT)) {
            out << "value\t" << EscapeField(req.ReplyValue()) << "\n";
        }
        return 0;
    }

  private:
    std::string m_strType;
    std::vector<std::string> m_vtIdent;
    std::string m_strTokenFile;
    std::vector<std::string> m_vtParams;  // N, VALUE, N, VALUE ...
};

}  // namespace

// The two ranges do not overlap, so the order of the tests does not matter, and 0 is free to mean
// no type. 1013 gives 1013 - 1002 = 11; 16 lies in neither range and gives 0.
int RequestTypeOf(const std::string& text) {
    long n = 0;
    if (tools::ParseWholeNumber(text, 1, 15, &n)) {
        return static_cast<int>(n);
    }
    if (tools::ParseWholeNumber(text, 1003, 1017, &n)) {
        return static_cast<int>(n - 1002);
    }
    return 0;
}

std::string RequestTypeTable() {
    std::string table;
    for (const CRequestType& t : kRequestTypes) {
        char line[160];
        // A list of all 19 parameter numbers takes 47 characters and makes a line of 99, which the
        // buffer holds. snprintf would cut a line of 160 or more, losing its line end.
        std::snprintf(line, sizeof line, "  %2d  %s  %-38s %s\n", t.nType,
                      CRequestProcess::WorkCodeOf(t.nType).c_str(), t.pszWhat,
                      ParamList(t.nType).c_str());
        table += line;
    }
    return table;
}

// Looks the row up by its number instead of using type as an index, so a type outside the table, 0
// from RequestTypeOf included, gives an empty string.
std::string RequestTypeHelp(int type) {
    for (const CRequestType& t : kRequestTypes) {
        if (t.nType == type) {
            return "request " + std::to_string(type) + ": work code " +
                   CRequestProcess::WorkCodeOf(type) + ", " + t.pszWhat +
                   "\nparameters sent, in order (--p N VALUE): " + ParamList(type) +
                   "\nusage: kavroctl --server ADDR --key-file FILE request " +
                   std::to_string(type) +
                   " --ident USER SVC AGENT --token-file FILE [--p N VALUE]...\n";
        }
    }
    return {};
}

std::unique_ptr<CCtlCommand> MakeLoginCommand() {
    return std::make_unique<CLoginCommand>();
}
std::unique_ptr<CCtlCommand> MakeLogoutCommand() {
    return std::make_unique<CLogoutCommand>();
}
std::unique_ptr<CCtlCommand> MakeRequestCommand() {
    return std::make_unique<CRequestCommand>();
}

}  // namespace kavro::ctl
