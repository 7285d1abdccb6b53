/*
 * Checks the popup text for each tested result code and, through two hooks that stand for the
 * login window's visibility and the logout, whether asking for the text also triggers a logout.
 */
#include "protocol/popup_message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PopupMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPopupMessageHooks({[this] { return m_loginVisible; }, [this] { ++m_logouts; }});
    }
    // The hooks capture this fixture, so they must be replaced before it is destroyed.
    void TearDown() override { SetPopupMessageHooks({}); }
    bool m_loginVisible = true;
    int m_logouts = 0;
};

TEST_F(PopupMessageTest, ExactCodesOnly) {
    EXPECT_EQ("서버에서 전달된 데이터가 없습니다.", GetPopupMessage(""));
    EXPECT_EQ("요청한 데이터의 결과가 없습니다.", GetPopupMessage("9907"));
    EXPECT_EQ("이미 사용중인 상담원입니다.\n연결을 끊고 다시 로그인 하시겠습니까?",
              GetPopupMessage("9915"));
    EXPECT_EQ("설정하신 IP 주소가 잘못되었습니다.\n설정 창에서 다시 설정해 주세요.",
              GetPopupMessage("9929"));
    // Codes are compared without trimming: 9915 has a text, but the same code with a space before
    // or after it has none.
    for (const std::string code : {"0000", "9915 ", " 9915", "9905", "9928", "99", "abcd"}) {
        EXPECT_EQ("", GetPopupMessage(code)) << "'" << code << "'";
    }
    EXPECT_EQ(0, m_logouts);
}

TEST_F(PopupMessageTest, TokenCodesPrepareTheReturnToLogin) {
    EXPECT_EQ("사용자를 찾을 수 없습니다.\n초기 상태로 돌아갑니다.", GetPopupMessage("9922"));
    EXPECT_EQ(1, m_logouts);
    m_loginVisible = true;
    EXPECT_EQ("토큰이 다릅니다. 로그인을 할 수 없습니다.", GetPopupMessage("9923"));
    EXPECT_EQ(1, m_logouts);
    // The count is cumulative. Code 9923 logs out only when the login window is hidden, so it goes
    // from 1 to 2 here.
    m_loginVisible = false;
    EXPECT_EQ("토큰이 다릅니다. 로그아웃을 합니다.", GetPopupMessage("9923"));
    EXPECT_EQ(2, m_logouts);
}

}  // namespace
