// The reply reading path of every exchange, from the received text to the fields a workflow
// reads: CBaseProcess::DecryptReply (the same call ExchangeAndDecrypt makes on what the socket
// received), then the readers of the work request and of the login reply.
//
// Input: one mode byte, then the text. Mode bit 0 clear: the text is what the server sent
// (arbitrary bytes, mostly refused). Bit 0 set: the text is a plain reply that is encrypted
// first, so the fuzzer reaches the readers with every kind of decrypted text (zero bytes,
// broken UTF-8, missing fields); bit 1 then appends a stray final character. The other bits
// pick the work code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/aes_encrypt.h"
#include "protocol/base_process.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"

namespace {

const CAESEncrypt& Cipher() {
    static CAESEncrypt* cipher = [] {
        auto* c = new CAESEncrypt;
        c->Initialize("KavroFuzzKey0001");
        return c;
    }();
    return *cipher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 40000) {
        return 0;
    }
    const uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (mode & 1) {
        if (text.empty() || text.size() > CAESEncrypt::kMaxPlain) {
            return 0;
        }
        text = Cipher().Encrypt(text);
        if (mode & 2) {
            text.push_back(static_cast<char>(mode));
        }
    }
    std::string plain;
    const EReplyRefusal refusal = CBaseProcess::DecryptReply(Cipher(), text, &plain);
    if (refusal != EReplyRefusal::kNone) {
        if (!plain.empty() || *CBaseProcess::RefusalError(refusal) == '\0') {
            __builtin_trap();  // a refusal leaves no text and always has its error text
        }
        return 0;
    }
    if (plain.find('\0') != std::string::npos) {
        __builtin_trap();  // the text ends at its first zero byte
    }
    CRequestProcess req;
    req.m_strReqWorkGubun = CRequestProcess::WorkCodeOf(1 + (mode >> 2) % 15);
    req.m_ReplyInfo.DoParse(plain);
    req.DoParse();
    for (const auto& row : req.m_vtReplyRows) {
        if (row.size() < 2) {
            __builtin_trap();  // a row has at least two columns
        }
    }
    CLoginProcess login;
    login.m_LoginInfo.DoParse(plain);
    size_t index = 0;
    const char* missing = CLoginProcess::MissingLoginField(login.m_LoginInfo, &index);
    if (missing == nullptr && login.m_LoginInfo.FieldCount() < 10) {
        __builtin_trap();  // a complete login reply has fields 0 to 9
    }
    login.DoParse();
    return 0;
}
