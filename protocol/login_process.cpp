#include "protocol/login_process.h"

#include "foundation/app_log.h"
#include "protocol/aes_encrypt.h"

std::string CLoginProcess::PlainText() const {
    const CLoginInfo& in = m_LoginInfo;
    if (m_bLogin) {
        return "0000&" + in.m_strUserID + "&" + in.m_strSvcID + "&" + in.m_strAgentNm + "&" +
               in.m_strPhoneNumber + "&" + in.m_strPassword + "&" + in.m_strIgnore + "&";
    }
    return "0000&" + in.m_strUserID + "&" + in.m_strSvcID + "&" + in.m_strAgentNm + "&" + "&" +
           m_strToken + "&" + "&" + m_strConnectSec + "&";
}

std::string CLoginProcess::SerializeResult() {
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

bool CLoginProcess::Query(bool login) {
    m_bLogin = login;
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
    bool decryptFailed = false;
    if (!ExchangeAndDecrypt(&plain, &recvLen, &decryptFailed)) {
        if (decryptFailed) {
            AddLog(
                "CLoginProcess::Query reply not decryptable m_strReqWorkGubun(%s) szRecv.len(%d)",
                m_strReqWorkGubun.c_str(), recvLen);
            m_strError = "Decrypt exception 2";
        }
        return false;
    }
    m_LoginInfo.DoParse(plain);
    DoParse();
    return true;
}
