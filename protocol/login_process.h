// Login ("1001") and logout ("1002") requests and the login reply.
#pragma once

#include <string>

#include "protocol/base_process.h"

class CLoginProcess : public CBaseProcess {
  public:
    // Builds, exchanges, decrypts and reads. False when the exchange failed (m_strError holds
    // the transport text), when the reply could not be decrypted, and when a "0000" login
    // reply lacks a field the session needs (m_strError names it; the login fields keep their
    // values); true otherwise, whatever the result code.
    bool Query(bool login);

    // The name of the first login reply field (2 to 9) that is absent, or empty where it must
    // hold a value (token, use-record flag, no-answer time); nullptr when all are there.
    static const char* MissingLoginField(const CBasicInfo& reply, size_t* index);

    // The wire text of the request, also kept in m_strSendText.
    std::string SerializeResult();
    // The plain text of the request (for diagnostics; it holds the password of a login).
    std::string PlainText() const;

    bool DoParse();

    bool m_bLogin = true;
    std::string m_strToken;
    std::string m_strFtpIP;
    std::string m_strFtpPort;
    std::string m_strFtpDir;
    std::string m_strFtpID;
    std::string m_strFtpPW;
    std::string m_strUseRecord;
    std::string m_strNoAnswerTime;
    std::string m_strConnectSec;
    CLoginInfo m_LoginInfo;
};
