// Why a reply that arrived whole was not read, with the error text for logs and tools and the
// Korean text for the agent.
//
// The transport's own failures (no connection, send or receive error) keep their "NetWork ..."
// texts; these are the refusals of the reply reader after the reply has been received.
#pragma once

#include <string>

enum class EReplyRefusal {
    kNone,             // the reply was read
    kNotHex,           // a character that is not an uppercase hexadecimal digit
    kNotWholeBlocks,   // empty, or not a whole number of cipher blocks ("Decrypt exception 2")
    kWrongKey,         // decrypts, but field 0 is not a four-digit result code
    kLoginIncomplete,  // a "0000" login reply that lacks a field the session needs
};

// Error texts (m_strError of a login or logout, and the reply error of every request).
// kWrongKeyError is what tools print for a server that answers under another key.
inline constexpr const char kWrongKeyError[] = "Reply Error wrong key or not a KAVRO server";
inline constexpr const char kNotHexError[] =
    "Reply Error not uppercase hexadecimal (not a KAVRO server)";
inline constexpr const char kNotWholeBlocksError[] = "Decrypt exception 2";
// Followed by the number and the name of the missing field, e.g. "field 2 (token)".
inline constexpr const char kLoginIncompleteError[] = "Login Reply Error missing";

// Korean texts for the agent.
inline constexpr const char kConnectFailedText[] =
    "연결 시간이 초과되었습니다. 다시 시도해 주세요.";
inline constexpr const char kUnreadableReplyText[] =
    "서버의 응답을 읽을 수 없습니다.\n서버 주소와 보안 키 설정을 확인해 주세요.";
inline constexpr const char kLoginIncompleteText[] =
    "서버의 로그인 응답에 필요한 정보가 없습니다.\n관리자에게 문의하세요.";

// The agent's text for a failed exchange: the refusal's own text, or the connection text for a
// transport failure and a cut reply (which a retry may mend).
const char* FailureText(EReplyRefusal refusal);
