#include "protocol/base_process.h"

#include "engine/debug_log.h"
#include "foundation/my_format.h"
#include "protocol/server_env.h"
#include "protocol/socket_process.h"

bool CBasicInfo::DoParse(const std::string& text) {
    return CMyFormat::Explode(m_vtItems, "&", text, true);
}

const std::string& CBasicInfo::Field(size_t i) const {
    static const std::string kEmpty;
    return i < m_vtItems.size() ? m_vtItems[i] : kEmpty;
}

const std::string& CBaseProcess::WrapSendText() {
    kavro::engine::DebugLog("CBaseProcess::SerializeResult plain len(%d)",
                            static_cast<int>(m_strSendText.size()));
    m_strSendText = m_strReqWorkGubun + "&" + g_pSrvEnv->Cipher().Encrypt(m_strSendText);
    return m_strSendText;
}

bool CBaseProcess::ExchangeAndDecrypt(std::string* plain, int* recvLen, bool* decryptFailed) {
    *decryptFailed = false;
    CSocketProcess socket;
    std::string reply;
    if (!socket.SendAndRecv(reply, m_strSendText)) {
        m_strError = socket.Error();
        *recvLen = 0;
        return false;
    }
    *recvLen = static_cast<int>(reply.size());
    if (!CAESEncrypt::IsWellFormedHex(reply)) {
        *decryptFailed = true;
        return false;
    }
    std::string all;
    try {
        all = g_pSrvEnv->Cipher().DecryptAll(reply);
    } catch (const CAESException&) {
        *decryptFailed = true;
        return false;
    }
    // A reply never carries zero bytes or broken UTF-8; such a text was encrypted with another
    // key (or damaged) and reading fields out of it would only produce a wrong result.
    if (!CAESEncrypt::IsPlausiblePlainText(all)) {
        *decryptFailed = true;
        return false;
    }
    // Drop the blank padding of the last block here: when the last field is empty the padding
    // would otherwise read as a field of blanks, which field trimming leaves as it is.
    CMyFormat::TrimRight(all);
    *plain = std::move(all);
    return true;
}
