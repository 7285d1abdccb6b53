// Every reply reader, fed with arbitrary decrypted reply texts for every work code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/login_process.h"
#include "protocol/request_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CRequestProcess req;
    // The first byte picks a work number from 1 to 15: 0x8F is 143, 143 % 15 is 8, so number 9.
    // The same byte also chooses the column read below, here 15, and its top bit sets m_bLogin.
    req.m_strReqWorkGubun = CRequestProcess::WorkCodeOf(1 + data[0] % 15);
    req.m_ReplyInfo.DoParse(text);
    req.DoParse();
    for (const auto& row : req.m_vtReplyRows) {
        (void)CRequestProcess::RowColumn(row, data[0] % 16);
    }
    CLoginProcess login;
    login.m_bLogin = (data[0] & 0x80) != 0;
    login.m_LoginInfo.DoParse(text);
    login.DoParse();
    return 0;
}
