/*
 * Holds the table of request forms and uses it to recognise, split and number the fields of a
 * decoded request. FindWorkCode gives the form, IsCompletePlain tells whether the whole text has
 * arrived, SplitPieces cuts it up, and ParamsOf then maps the pieces after the common part to
 * parameter numbers. The separator count in a form drives the first two checks, so it must agree
 * with the form's parameter list.
 */
#include "tools/kavro-sim/work_codes.h"

#include <algorithm>

#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

// Work requests: 0000 & identity & token & params...
WorkCodeInfo Work(const char* code, const char* name, std::vector<int> params,
                  int freeParamIndex = -1, bool endsWithAmp = true) {
    // Counted before params is moved into the result. Marker, identity and token bring three
    // separators, so "1005" with three parameters has 6, while "1012" with one parameter and no
    // final "&" has 2 + 1 = 3.
    const int n = static_cast<int>(params.size());
    return {code,
            name,
            endsWithAmp ? 3 + n : 2 + n,
            endsWithAmp,
            freeParamIndex < 0 ? -1 : 3 + freeParamIndex,
            std::move(params)};
}

const std::vector<WorkCodeInfo>& Table() {
    // Parameter numbers stand in the order they are sent, not in numeric order. For "1014" the
    // free index 9 is P13, which makes it piece 3 + 9 = 12.
    static const std::vector<WorkCodeInfo> kTable{
        {"1001", "login", 7, true, 5, {}},
        {"1002", "logout", 8, true, -1, {}},
        Work("1003", "consult codes", {}),
        Work("1004", "preview titles", {}),
        Work("1005", "preview list", {3, 2, 1}),
        Work("1006", "reservation list", {3, 2, 1}),
        Work("1007", "prospect list", {3, 2, 1}),
        Work("1008", "recall list", {3, 2, 1, 4, 5, 6, 7, 8, 9, 10}),
        Work("1009", "completed titles", {3, 2, 1, 4, 5}),
        Work("1010", "completed list", {3, 2, 1, 4, 5}),
        Work("1011", "call history", {1}),
        Work("1012", "information query", {6}, -1, false),
        Work("1013", "call start", {16, 15, 6, 19}),
        Work("1014", "call result", {1, 6, 14, 11, 12, 7, 8, 9, 10, 13, 16, 4}, 9),
        Work("1015", "call drop", {16, 18, 19, 15}),
        Work("1016", "result count", {}),
        Work("1017", "statistics", {}),
    };
    return kTable;
}

}  // namespace

// The pointer leads into a static table that is never changed, so callers may keep it.
const WorkCodeInfo* FindWorkCode(const std::string& code) {
    for (const WorkCodeInfo& info : Table()) {
        if (info.code == code) {
            return &info;
        }
    }
    return nullptr;
}

bool IsCompletePlain(const WorkCodeInfo& info, const std::string& plain) {
    const auto count = std::count(plain.begin(), plain.end(), '&');
    if (count < info.ampersands) {
        return false;
    }
    if (!info.endsWithAmpersand) {
        return true;
    }
    // The text proper ends with "&"; only the padding blanks of the last block may follow.
    const size_t last = plain.find_last_not_of(' ');
    // For "1003", "0000&id&token&" followed by blanks is complete, but the same text followed by
    // "x" is not.
    return last != std::string::npos && plain[last] == '&';
}

bool SplitPieces(const WorkCodeInfo& info, const std::string& plain,
                 std::vector<std::string>* pieces) {
    std::vector<std::string> raw = Split(plain, '&');
    const size_t need = static_cast<size_t>(info.ampersands) + 1;
    if (raw.size() < need) {
        return false;
    }
    // A login needs 8 pieces. With the password "a&b" it splits into 9, so pieces 5 and 6 are
    // joined again and the marker returns to position 6. Forms without a free-text piece keep
    // their surplus pieces at the end.
    if (raw.size() > need && info.freeTextPiece >= 0) {
        const size_t extra = raw.size() - need;
        const auto first = raw.begin() + info.freeTextPiece;
        std::string joined = *first;
        for (size_t i = 1; i <= extra; ++i) {
            joined += "&" + *(first + static_cast<long>(i));
        }
        *first = joined;
        raw.erase(first + 1, first + 1 + static_cast<long>(extra));
    }
    // Reached only on success, so a failed split leaves the caller's vector as it was. Trimming
    // also removes the padding blanks from the last piece.
    pieces->clear();
    for (const std::string& piece : raw) {
        pieces->push_back(TrimBlanks(piece));
    }
    return true;
}

std::map<int, std::string> ParamsOf(const WorkCodeInfo& info,
                                    const std::vector<std::string>& pieces) {
    std::map<int, std::string> params;
    for (size_t i = 0; i < info.params.size(); ++i) {
        // Pieces 0 to 2 are the marker, identity and token. For "1005", P3 is piece 3, P2 piece 4
        // and P1 piece 5; a missing piece gives an empty value, so each number of the form has an
        // entry.
        const size_t at = 3 + i;
        params[info.params[i]] = at < pieces.size() ? pieces[at] : std::string();
    }
    return params;
}

std::string ResultMessage(const std::string& result) {
    static const std::map<std::string, std::string> kMessages{
        {"0000", "정상 처리되었습니다."},
        {"9900", "요청을 처리할 수 없습니다."},
        {"9901", "잘못된 정보로 인해 요청을 처리할 수 없습니다."},
        {"9902", "데이터베이스 연결 할당에 실패했습니다."},
        {"9903", "데이터베이스 연결에 실패했습니다."},
        {"9904", "데이터베이스 문법이 잘못되었습니다."},
        {"9907", "요청한 데이터의 결과가 없습니다."},
        {"9909", "접근이 차단된 IP 주소입니다."},
        {"9913", "데이터 타입이 잘못되었습니다."},
        {"9914", "요청한 사용자가 다릅니다."},
        {"9915", "이미 사용중인 상담원입니다."},
        {"9916", "서버에 등록되지 않았습니다."},
        {"9917", "비밀번호가 잘못되었습니다."},
        {"9918", "접근이 차단된 ID입니다."},
        {"9919", "등록되지 않은 상담원입니다."},
        {"9920", "로그인 수를 초과했습니다."},
        {"9921", "로그인에 실패 했습니다."},
        {"9922", "사용자를 찾을 수 없습니다."},
        {"9923", "토큰이 다릅니다."},
        {"9924", "로그아웃에 실패 했습니다."},
        {"9925", "CallID 생성에 실패 했습니다."},
        {"9926", "통화결과를 등록하지 못했습니다."},
        {"9929", "설정하신 IP 주소가 잘못되었습니다."},
    };
    auto it = kMessages.find(result);
    return it == kMessages.end() ? std::string() : it->second;
}

}  // namespace kavro::sim
