// Common part of the two request builders and the reply reader.
#pragma once

#include <string>
#include <vector>

// Splits a decrypted reply at "&" (blanks trimmed) into its fields.
class CBasicInfo {
  public:
    CBasicInfo() = default;
    virtual ~CBasicInfo() = default;

    bool DoParse(const std::string& text);

    // Field i, or an empty text when the reply has fewer fields: a short reply never makes a
    // reader step past its last field, and an absent field reads exactly like an empty one.
    const std::string& Field(size_t i) const;
    size_t FieldCount() const { return m_vtItems.size(); }

    std::vector<std::string> m_vtItems;
};

class CLoginInfo : public CBasicInfo {
  public:
    std::string m_strUserID;
    std::string m_strSvcID;
    std::string m_strAgentNm;
    std::string m_strPhoneNumber;
    std::string m_strPassword;  // never logged, never stored
    std::string m_strIgnore;    // "Ignore" to take over a session still open elsewhere
};

class CBaseProcess {
  public:
    CBaseProcess() = default;
    virtual ~CBaseProcess() = default;

    std::string m_strReqWorkGubun;  // work code, "1001" ... "1017"
    std::string m_strResult;        // reply field 0
    std::string m_strMessage;       // reply field 1
    std::string m_strSendText;      // plain text while built, then the wire text
    std::string m_strError;         // transport error text of a failed exchange

  protected:
    // Encrypts the plain text in m_strSendText and replaces it by the wire text
    // "<work code>&<HEX>". Throws CAESException when the cipher refuses.
    const std::string& WrapSendText();

    // Exchanges m_strSendText; on success *plain is the decrypted reply. A reply that is not
    // well-formed hexadecimal of whole cipher blocks is refused (false, *decryptFailed set)
    // rather than decrypted into garbage. *recvLen receives the received length.
    bool ExchangeAndDecrypt(std::string* plain, int* recvLen, bool* decryptFailed);
};
