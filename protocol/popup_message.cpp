/*
 * Turns a server result code into the text shown to the agent and, for two codes, marks a logout
 * through the installed hooks. GetPopupMessage handles those codes first and looks the others up
 * in a fixed table. The hooks live in one shared seam, which SetPopupMessageHooks fills.
 */
#include "protocol/popup_message.h"

#include <map>

namespace {

const std::map<std::string, std::string>& Table() {
    // Built on the first call and not changed afterwards.
    static const std::map<std::string, std::string> table{
        {"", "서버에서 전달된 데이터가 없습니다."},
        {"9900", "요청을 처리할 수 없습니다."},
        {"9901", "잘못된 정보로 인해 요청을 처리할 수 없습니다."},
        {"9902", "데이터베이스 연결 할당에 실패했습니다."},
        {"9903", "데이터베이스 연결에 실패했습니다."},
        {"9904", "데이터베이스 문법이 잘못되었습니다."},
        {"9907", "요청한 데이터의 결과가 없습니다."},
        {"9909", "접근이 차단된 IP 주소입니다.\n관리자에게 문의하세요."},
        {"9913", "데이터 타입이 잘못되었습니다."},
        {"9914", "요청한 사용자가 다릅니다.\n초기 상태로 돌아갑니다."},
        {"9915", "이미 사용중인 상담원입니다.\n연결을 끊고 다시 로그인 하시겠습니까?"},
        {"9916", "서버에 등록되지 않았습니다.\n관리자에게 문의하세요."},
        {"9917", "비밀번호가 잘못되었습니다."},
        {"9918", "접근이 차단된 ID입니다.\n관리자에게 문의하세요."},
        {"9919", "등록되지 않은 상담원입니다."},
        {"9920", "로그인 수를 초과했습니다.\n관리자에게 문의하세요."},
        {"9921", "로그인에 실패 했습니다.\n잠시 후 다시 시도해 주세요."},
        {"9922", "사용자를 찾을 수 없습니다.\n초기 상태로 돌아갑니다."},
        {"9924", "로그아웃에 실패 했습니다.\n잠시 후 다시 시도해 주세요."},
        {"9925", "CallID 생성에 실패 했습니다.\n잠시 후 다시 시도해 주세요."},
        {"9926", "통화결과를 등록하지 못했습니다.\n잠시 후 다시 시도해 주세요."},
        {"9929", "설정하신 IP 주소가 잘못되었습니다.\n설정 창에서 다시 설정해 주세요."},
    };
    return table;
}

}  // namespace

kavro::foundation::CSeam<CPopupMessageHooks>& PopupMessageHooks() {
    // Created on first use, so it is ready even when called while other static objects are being
    // built.
    static kavro::foundation::CSeam<CPopupMessageHooks> seam;
    return seam;
}

void SetPopupMessageHooks(CPopupMessageHooks hooks) {
    PopupMessageHooks().Install(std::move(hooks));
}

std::string GetPopupMessage(const std::string& code) {
    const auto hooks = PopupMessageHooks().Get();
    // Only marks the logout; the text still comes from the table below.
    if (code == "9922") {
        kavro::foundation::CallIfSet(hooks->setLogout);
    } else if (code == "9923") {
        // "9923" has no table entry because its text depends on the panel, so both branches return
        // their own.
        const bool loginVisible = hooks->isLoginPanelVisible ? hooks->isLoginPanelVisible() : true;
        if (loginVisible) {
            return "토큰이 다릅니다. 로그인을 할 수 없습니다.";
        }
        kavro::foundation::CallIfSet(hooks->setLogout);
        return "토큰이 다릅니다. 로그아웃을 합니다.";
    }
    auto it = Table().find(code);
    // A code without an entry, such as "9905", gives an empty text.
    return it == Table().end() ? std::string() : it->second;
}
