/*
 * Builds the login and logout requests, exchanges them and reads the reply into the session
 * fields. Query runs the whole path: SerializeResult encrypts PlainText, ExchangeAndDecrypt
 * fetches the reply, m_LoginInfo splits it, and DoParse copies the fields out. m_bLogin, set at
 * the start of Query, selects the request layout and which reply fields are read.
 */
#include "protocol/login_process.h"

#include "foundation/app_log.h"
#include "protocol/aes_encrypt.h"

std::string CLoginProcess::PlainText() const {
    const CLoginInfo& in = m_LoginInfo;
    if (m_bLogin) {
        return "0000&" + in.m_strUserID + "&" + in.m_strSvcID + "&" + in.m_strAgentNm + "&" +
               in.m_strPhoneNumber + "&" + in.m_strPassword + "&" + in.m_strIgnore + "&";
    }
    // The logout keeps the login's positions: field 4 (phone) stays empty, field 5 carries the
    // token instead of the password, field 6 stays empty and field 7 is m_strConnectSec.
    return "0000&" + in.m_strUserID + "&" + in.m_strSvcID + "&" + in.m_strAgentNm + "&" + "&" +
           m_strToken + "&" + "&" + m_strConnectSec + "&";
}

std::string CLoginProcess::SerializeResult() {
    // Set before WrapSendText, which puts the work code in front of the encrypted text.
    m_strReqWorkGubun = m_bLogin ? "1001" : "1002";
    m_strSendText = PlainText();
    return WrapSendText();
}

bool CLoginProcess::DoParse() {
    m_strResult = m_LoginInfo.Field(0);
    m_strMessage = m_LoginInfo.Field(1);
    if (m_strResult != "0000") {
        return false;
    }
    // A logout reply copies nothing more, so the token and upload values of the last login remain.
    if (m_bLogin) {
        m_strToken = m_LoginInfo.Field(2);
        m_strFtpIP = m_LoginInfo.Field(3);
        m_strFtpPort = m_LoginInfo.Field(4);
        m_strFtpDir = m_LoginInfo.Field(5);
        m_strFtpID = m_LoginInfo.Field(6);
        m_strFtpPW = m_LoginInfo.Field(7);
        m_strUseRecord = m_LoginInfo.Field(8);
        m_strNoAnswerTime = m_LoginInfo.Field(9);
    }
    return true;
}

namespace {

// The login reply fields the session is built from, by field number.
struct LoginField {
    size_t index;
    const char* name;
    bool mustHaveText;  // an empty value is as useless as an absent one
};
// Kept in ascending order, so the lowest missing field is the one reported. The upload values may
// be empty, but their fields must be present.
constexpr LoginField kLoginFields[] = {
    {2, "token", true},           {3, "upload server address", false},
    {4, "upload port", false},    {5, "upload directory", false},
    {6, "upload account", false}, {7, "upload password", false},
    {8, "use-record flag", true}, {9, "no-answer time", true},
};

}  // namespace

const char* CLoginProcess::MissingLoginField(const CBasicInfo& reply, size_t* index) {
    for (const LoginField& f : kLoginFields) {
        // With 5 fields, 0 to 4 exist, so a reply with a token is reported as lacking field 5, the
        // upload directory.
        if (reply.FieldCount() <= f.index || (f.mustHaveText && reply.Field(f.index).empty())) {
            *index = f.index;
            return f.name;
        }
    }
    return nullptr;
}

bool CLoginProcess::Query(bool login) {
    m_bLogin = login;
    m_eRefusal = EReplyRefusal::kNone;
    m_strReplyError.clear();
    try {
        SerializeResult();
    } catch (const CAESException& e) {
        m_strError = e.what();
        AddLog("CLoginProcess::Query encrypt failed m_strReqWorkGubun(%s) (%s)",
               m_strReqWorkGubun.c_str(), e.what());
        return false;
    }
    std::string plain;
    int recvLen = 0;
    if (!ExchangeAndDecrypt(&plain, &recvLen)) {
        if (m_eRefusal != EReplyRefusal::kNone) {
            AddLog(
                "CLoginProcess::Query reply not decryptable m_strReqWorkGubun(%s) szRecv.len(%d)",
                m_strReqWorkGubun.c_str(), recvLen);
            m_strError = m_strReplyError;
        }
        return false;
    }
    m_LoginInfo.DoParse(plain);
    size_t index = 0;
    // A refused login or any logout skips this check, so its result code and message still reach
    // DoParse.
    const char* missing = m_bLogin && m_LoginInfo.Field(0) == "0000"
                              ? MissingLoginField(m_LoginInfo, &index)
                              : nullptr;
    if (missing != nullptr) {
        // Logging in with an empty token or upload account would only fail later, and quietly.
        m_eRefusal = EReplyRefusal::kLoginIncomplete;
        m_strReplyError = std::string(kLoginIncompleteError) + " field " + std::to_string(index) +
                          " (" + missing + ")";
        m_strError = m_strReplyError;
        AddLog(
            "CLoginProcess::Query login reply refused: field %d (%s) missing or empty, %d "
            "fields m_strReqWorkGubun(%s)",
            static_cast<int>(index), missing, static_cast<int>(m_LoginInfo.FieldCount()),
            m_strReqWorkGubun.c_str());
        return false;
    }
    // The result is dropped on purpose of the contract: callers tell success from refusal by
    // m_strResult.
    DoParse();
    return true;
}
