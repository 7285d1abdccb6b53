#include "protocol/base_process.h"

#include <cstring>

#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/my_format.h"
#include "protocol/aes_encrypt.h"
#include "protocol/server_env.h"
#include "protocol/socket_process.h"

namespace {

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsPadding(const std::string& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != '\0' && bytes[i] != ' ') {
            return false;
        }
    }
    return true;
}

// Field 0 as the reply reader sees it: up to the first "&", blanks trimmed.
bool IsResultCodeForm(const std::string& text) {
    // Without an "&" the whole text is field 0. "0000&x" passes and "12&x" does not; an empty or
    // blank field 0 passes too.
    std::string field0 = text.substr(0, text.find('&'));
    CMyFormat::TrimLeft(field0);
    CMyFormat::TrimRight(field0);
    if (field0.empty()) {
        return true;
    }
    if (field0.size() != 4) {
        return false;
    }
    for (char c : field0) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CBasicInfo::DoParse(const std::string& text) {
    return CMyFormat::Explode(m_vtItems, "&", text, true);
}

// An index past the end gives an empty string, so a missing field reads like an empty one. The
// reference into m_vtItems holds only until the items change.
const std::string& CBasicInfo::Field(size_t i) const {
    static const std::string kEmpty;
    return i < m_vtItems.size() ? m_vtItems[i] : kEmpty;
}

const std::string& CBaseProcess::WrapSendText() {
    kavro::engine::DebugLog("CBaseProcess::SerializeResult plain len(%d)",
                            static_cast<int>(m_strSendText.size()));
    // Replaces the plain text with its wire form, so a second call would encrypt the wrapped text
    // again. If Encrypt throws, m_strSendText is unchanged.
    m_strSendText = m_strReqWorkGubun + "&" + g_pSrvEnv->Cipher().Encrypt(m_strSendText);
    return m_strSendText;
}

EReplyRefusal CBaseProcess::DecryptReply(const CAESEncrypt& cipher, const std::string& wire,
                                         std::string* plain) {
    const size_t paired = wire.size() & ~static_cast<size_t>(1);
    // Checked here because DecryptAll turns bad digits into byte values instead of failing. Of 33
    // characters, 32 are checked; the unpaired last one is ignored in decryption too.
    for (size_t i = 0; i < paired; ++i) {
        if (!IsUpperHexDigit(wire[i])) {
            return EReplyRefusal::kNotHex;
        }
    }
    std::string bytes;
    try {
        bytes = cipher.DecryptAll(wire);
    } catch (const CAESException&) {
        // Any cipher error ends up here, including an empty or overlong reply.
        return EReplyRefusal::kNotWholeBlocks;
    }
    const size_t end = strnlen(bytes.data(), bytes.size());
    // A leading zero byte is accepted only if nothing but zeros and blanks follows; the plain text
    // is then empty.
    if (end == 0 && !IsPadding(bytes, 0)) {
        return EReplyRefusal::kWrongKey;
    }
    bytes.resize(end);
    if (!IsResultCodeForm(bytes)) {
        return EReplyRefusal::kWrongKey;
    }
    // Drop the blank padding of the last block here: when the last field is empty the padding
    // would otherwise read as a field of blanks, which field trimming leaves as it is.
    CMyFormat::TrimRight(bytes);
    *plain = std::move(bytes);
    return EReplyRefusal::kNone;
}

const char* CBaseProcess::RefusalError(EReplyRefusal refusal) {
    switch (refusal) {
        case EReplyRefusal::kNotHex:
            return kNotHexError;
        case EReplyRefusal::kNotWholeBlocks:
            return kNotWholeBlocksError;
        case EReplyRefusal::kWrongKey:
            return kWrongKeyError;
        case EReplyRefusal::kNone:
        case EReplyRefusal::kLoginIncomplete:
            break;
    }
    return "";
}

bool CBaseProcess::ExchangeAndDecrypt(std::string* plain, int* recvLen) {
    m_eRefusal = EReplyRefusal::kNone;
    m_strReplyError.clear();
    m_nReplyBytes = 0;
    CSocketProcess socket;
    std::string reply;
    if (!socket.SendAndRecv(reply, m_strSendText)) {
        m_strError = socket.Error();
        *recvLen = 0;
        return false;
    }
    *recvLen = static_cast<int>(reply.size());
    m_nReplyBytes = reply.size();
    m_eRefusal = DecryptReply(g_pSrvEnv->Cipher(), reply, plain);
    if (m_eRefusal != EReplyRefusal::kNone) {
        m_strReplyError = RefusalError(m_eRefusal);
        AddLog(
            "CBaseProcess::ExchangeAndDecrypt reply refused m_strReqWorkGubun(%s) "
            "szRecv.len(%d) (%s)",
            m_strReqWorkGubun.c_str(), *recvLen, m_strReplyError.c_str());
        return false;
    }
    return true;
}

// Text for a failed exchange: kNone means that the socket step failed, and a reply of broken
// length is reported the same way.
const char* FailureText(EReplyRefusal refusal) {
    switch (refusal) {
        case EReplyRefusal::kNotHex:
        case EReplyRefusal::kWrongKey:
            return kUnreadableReplyText;
        case EReplyRefusal::kLoginIncomplete:
            return kLoginIncompleteText;
        case EReplyRefusal::kNone:
        case EReplyRefusal::kNotWholeBlocks:
            break;
    }
    return kConnectFailedText;
}
