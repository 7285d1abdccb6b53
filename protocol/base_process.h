// Common part of the two request builders and the reply reader.
#pragma once

#include <string>
#include <vector>

#include "protocol/reply_refusal.h"

class CAESEncrypt;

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

    // Turns a received reply into its plain text, the way the server's cipher defines it:
    //  - a final unpaired character is ignored, whatever it is;
    //  - every other character must be an uppercase hexadecimal digit: the cipher's byte
    //    mapping turns any other character into a wrong byte (and with it the whole block),
    //    so such a reply is refused instead of being read as garbage (kNotHex);
    //  - the bytes must be a non-zero whole number of cipher blocks (kNotWholeBlocks);
    //  - the text ends at its first zero byte (a server may pad with zero bytes), and the
    //    blank padding at its end is dropped;
    //  - field 0 of that text must be empty or four digits; anything else was decrypted with
    //    another key than the sender's (kWrongKey). Field 0 empty while the bytes after the
    //    first zero byte are not padding is also a wrong key: random bytes begin with a zero
    //    byte once in 256 replies.
    // Bytes that are not valid UTF-8 are kept as they are; they are replaced only where text
    // reaches the host or the screen.
    static EReplyRefusal DecryptReply(const CAESEncrypt& cipher, const std::string& wire,
                                      std::string* plain);
    // The error text of a refusal (empty for kNone and kLoginIncomplete, which names its field).
    static const char* RefusalError(EReplyRefusal refusal);

    // The agent's text for the failure of the last Query.
    const char* FailureMessage() const { return FailureText(m_eRefusal); }

    std::string m_strReqWorkGubun;  // work code, "1001" ... "1017"
    std::string m_strResult;        // reply field 0
    std::string m_strMessage;       // reply field 1
    std::string m_strSendText;      // plain text while built, then the wire text
    std::string m_strError;         // transport error text of a failed exchange
    // Why the last received reply was not read, and its error text (empty when it was read or
    // when nothing was received).
    EReplyRefusal m_eRefusal = EReplyRefusal::kNone;
    std::string m_strReplyError;
    // Bytes of the last reply received (0 when the exchange failed before a reply came): what a
    // diagnostic tool says of a reply that was cut or still arriving at the time limit.
    size_t m_nReplyBytes = 0;

  protected:
    // Encrypts the plain text in m_strSendText and replaces it by the wire text
    // "<work code>&<HEX>". Throws CAESException when the cipher refuses.
    const std::string& WrapSendText();

    // Exchanges m_strSendText; on success *plain is the plain text of the reply. False when the
    // exchange failed (m_strError holds the transport text, m_eRefusal is kNone) or the reply
    // was refused (m_eRefusal and m_strReplyError say why, logged with the work code).
    // *recvLen receives the received length.
    bool ExchangeAndDecrypt(std::string* plain, int* recvLen);
};
