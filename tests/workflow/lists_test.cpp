// The customer lists against kavro-sim, driven through the side menu, the page buttons, the
// search forms and the rows: what each list shows, paging with the 20-row rule, a tapped row on
// the call screen, the call history, the information query and the preview title chooser.
#include <functional>

#include "engine/director.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "tests/workflow/workflow_fixture.h"
#include "ui/deferred_actions.h"
#include "workflow/list_queries.h"

namespace kavro::workflow::test {
namespace {

using namespace kavro::engine;

// Shown when a next page is asked for while the open page has fewer than 20 rows.
constexpr const char* kNoMorePages = "더 이상 조회할 데이터가 없습니다.";

// Works the console as an agent would, by touching controls and typing, and logs in kAgent01
// first. Rows are read back through their label tags, and the journal of the simulator shows which
// requests really went out.
class ListsTest : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        // A fatal failure in the base SetUp does not end this function, so it is asked for before
        // the login uses the scene.
        if (!HasFatalFailure()) {
            LoginAs(kAgent01);
        }
    }

    Widget* Side(int tag) { return Control(SceneWidgets(*m_pScene).m_pSidePanel, tag); }
    // The page buttons hang below the lobby root: 1120 asks again or reopens the search form, 1121
    // goes back and 1122 goes forward.
    Widget* LobbyButton(int tag) { return Control(SceneWidgets(*m_pScene).m_Lobby.pRoot, tag); }
    // Touches control and waits until the console is idle again.
    void TouchAndSettle(Node* control) {
        Touch(control);
        // A fatal failure here leaves only the helper, and the calling test runs on.
        ASSERT_TRUE(Settle());
    }
    // Counts the rows drawn, not the records received, so it stays 0 until a frame has drawn the
    // reply.
    size_t Rows() const { return SceneWidgets(*m_pScene).m_pListDataScroll->GetChildrenCount(); }
    Node* RowWithKey(const std::string& key) {
        for (Node* row : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
            // Label 0 holds the key, which is present even in lists that hide this column. Rows of
            // other pages are not found, and the result is then null.
            auto* label = dynamic_cast<Text*>(row->GetChildByTag(0));
            if (label != nullptr && label->GetText() == key) {
                return row;
            }
        }
        return nullptr;
    }
    static std::string Label(Node* row, int tag) {
        auto* label = row != nullptr ? dynamic_cast<Text*>(row->GetChildByTag(tag)) : nullptr;
        return label != nullptr ? label->GetText() : "<none>";
    }
    // Opens the preview list of title "A반" through the title chooser.
    void OpenPreviewA() {
        // 1105 opens the preview list and, while no title is chosen, the title chooser over it.
        TouchAndSettle(Side(1105));
        ASSERT_TRUE(SceneWidgets(*m_pScene).m_SelectPreviewData.pRoot->IsVisible());
        for (Node* item : SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems()) {
            if (Label(item, 0) == "A반") {
                TouchAndSettle(item);
                // Leaves the loop at once, because the touch closes the chooser whose items are
                // being walked.
                return;
            }
        }
        FAIL() << "no title A반";
    }
};

TEST_F(ListsTest, ThePreviewTitleChooserOffersEveryTitleWithItsCount) {
    TouchAndSettle(Side(1105));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_ListData.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_PreviewData.pRoot->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_Lobby.pPanel->IsVisible());
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_SelectPreviewData.pRoot->IsVisible());
    std::vector<std::string> titles;
    // Title and count are joined into one text, so a single comparison checks the order, the
    // number and the content of the items.
    for (Node* item : SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems()) {
        EXPECT_EQ(item->GetTag(), 3100);
        titles.push_back(Label(item, 0) + "=" + Label(item, 1));
    }
    // The counts are the customers not called yet; the titles come in key order.
    EXPECT_EQ(titles, (std::vector<std::string>{"A반=44", "C반=0", "D반=0", "P반=0", "R반=0"}));
    // Building the items uses up the title records, so none are left to appear a second time.
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_vtTitleCount.empty());

    // Closing empties the chooser; the header asks again.
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_SelectPreviewData.pPanel, 3101));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_SelectPreviewData.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems().size(), 0u);
    // The titles are not kept after closing. All five are back because the touch on the header
    // fetched them again.
    TouchAndSettle(SceneWidgets(*m_pScene).m_pPreviewTitleText);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems().size(), 5u);
}

// Title A반 has 45 rows, A001 to A045, which makes pages of 20, 20 and 5. The chooser counts 44 for
// it, since it leaves out customers already called while the list shows them.
TEST_F(ListsTest, APreviewListPagesForwardAndBackByTwentyRows) {
    OpenPreviewA();
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_SelectPreviewData.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pPreviewTitleText->GetText(), "A반");
    EXPECT_EQ(m_pScene->GetPreviewTitle(), "A반");
    ASSERT_EQ(Rows(), 20u);
    EXPECT_EQ(ListColumn(0).front(), "A001");
    EXPECT_EQ(ListColumn(0).back(), "A020");

    // The next page starts right after the last key shown: A020 is followed by A021, without a
    // repeated or a missing row.
    TouchAndSettle(LobbyButton(1122));
    ASSERT_EQ(Rows(), 20u);
    EXPECT_EQ(ListColumn(0).front(), "A021");
    TouchAndSettle(LobbyButton(1122));
    ASSERT_EQ(Rows(), 5u);
    EXPECT_EQ(ListColumn(0).back(), "A045");
    // Five rows are the last page: nothing is asked.
    const size_t asked = m_Sim.Journal("1005").size();
    TouchAndSettle(LobbyButton(1122));
    EXPECT_EQ(MessageText(), kNoMorePages);
    EXPECT_EQ(m_Sim.Journal("1005").size(), asked);
    // The message is closed before the next button is touched.
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // Back from the short page gives a full page, A021 to A040, still in ascending order.
    TouchAndSettle(LobbyButton(1121));
    ASSERT_EQ(Rows(), 20u);
    EXPECT_EQ(ListColumn(0).front(), "A021");
    EXPECT_EQ(ListColumn(0).back(), "A040");
    const std::string last = m_Sim.Journal("1005").back();
    // Going back sends the first key of the open page, A041, with "0" before the title. The reply
    // holds the 20 rows in front of that key.
    EXPECT_NE(last.find("\"0\",\"A반\",\"A041\""), std::string::npos) << last;
}

TEST_F(ListsTest, EachSideListShowsItsRowsUnderItsColumns) {
    struct CCase {
        int tag;
        int kind;
        size_t rows;
        const char* firstKey;
        std::vector<int> shownColumns;
    };
    const CCase cases[] = {
        {1106, 4, 19, "R001", {1, 2, 3, 4, 5, 6, 7}},
        {1107, 5, 3, "P001", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.tag);
        TouchAndSettle(Side(c.tag));
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nListKind.load(), c.kind);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pSideItem, Side(c.tag));
        ASSERT_EQ(Rows(), c.rows);
        Node* first = SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren().front();
        EXPECT_EQ(Label(first, 0), c.firstKey);
        EXPECT_EQ(first->GetChildrenCount(), 17u);
        for (int tag = 0; tag < 12; ++tag) {
            const bool shown = std::find(c.shownColumns.begin(), c.shownColumns.end(), tag) !=
                               c.shownColumns.end();
            EXPECT_EQ(first->GetChildByTag(tag)->IsVisible(), shown) << "column " << tag;
        }
        EXPECT_TRUE(LobbyButton(1120)->IsVisible());
        EXPECT_TRUE(LobbyButton(1121)->IsEnabled());
    }
    // Reservations: 19 rows are the last page.
    TouchAndSettle(Side(1106));
    ASSERT_EQ(Rows(), 19u);
    EXPECT_EQ(Label(SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren().front(), 2), "R반");
    const size_t asked = m_Sim.Journal("1006").size();
    TouchAndSettle(LobbyButton(1122));
    EXPECT_EQ(MessageText(), kNoMorePages);
    EXPECT_EQ(m_Sim.Journal("1006").size(), asked);
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    // Switching lists slides the marker to the new item.
    TouchAndSettle(Side(1107));
    EXPECT_TRUE(StepUntil([this] {
        return SceneWidgets(*m_pScene).m_pImgSelected->GetPosition() == Side(1107)->GetPosition();
    }));
    // Touching the open item again closes the list.
    TouchAndSettle(Side(1107));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListData.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pPanel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListKind.load(), 0);
    TouchAndSettle(LobbyButton(1121));
    EXPECT_EQ(MessageText(), "페이지가 잘못되었습니다.\n프로그램을 다시 시작해 주세요.");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_QUIT);
}

TEST_F(ListsTest, TheRecallSearchChecksItsDatesAndSendsItsFilters) {
    TouchAndSettle(Side(1108));
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_CallAgain.pRoot->IsVisible());
    std::vector<EditBox*>& boxes = SceneWidgets(*m_pScene).m_vtCallAgainEdit;
    Type(boxes[0], "2025120");  // seven digits
    Type(boxes[1], "20251231");
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_CallAgain.pPanel, 5101));
    EXPECT_EQ(MessageText(), "날짜를 정확히 입력하세요.\n(YYYYMMDD 형식)");
    EXPECT_TRUE(m_Sim.Journal("1008").empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    Type(boxes[0], "20251201");
    Type(boxes[2], "0104444");
    Type(boxes[3], "재통");
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_CallAgain.pPanel, 5101));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_CallAgain.pRoot->IsVisible());
    EXPECT_EQ(ListColumn(0), (std::vector<std::string>{"C001", "C002", "C003"}));
    const std::string sent = m_Sim.Journal("1008").back();
    EXPECT_NE(sent.find("\"20251201\",\"20251231\",\"0104444\",\"재통\""), std::string::npos)
        << sent;

    // Closing the form forgets the filters.
    TouchAndSettle(LobbyButton(1120));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_CallAgain.pRoot->IsVisible());
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_CallAgain.pPanel, 5102));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_CallAgain.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_strRecallFrom.empty());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_strCustomer1.empty());
}

// Three steps: the dates find the titles, a title finds the rows, and a row goes to the call
// screen.
TEST_F(ListsTest, CompletedCallsGoFromTheDateSearchToTheTitleToTheRows) {
    TouchAndSettle(Side(1109));
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_CallCompleted.pRoot->IsVisible());
    Type(SceneWidgets(*m_pScene).m_vtCompletedDateEdit[0], "20251201");
    Type(SceneWidgets(*m_pScene).m_vtCompletedDateEdit[1], "20251231");
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_CallCompleted.pPanel, 6101));
    const std::vector<Node*>& items = SceneWidgets(*m_pScene).m_pCallCompletedList->GetItems();
    ASSERT_EQ(items.size(), 1u);
    // Items of this list carry tag 6100 and those of the preview chooser 3100, so the two kinds of
    // title can be told apart.
    EXPECT_EQ(items[0]->GetTag(), 6100);
    EXPECT_EQ(Label(items[0], 0), "D반");
    EXPECT_EQ(Label(items[0], 1), "2");

    TouchAndSettle(items[0]);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_CallCompleted.pRoot->IsVisible());
    EXPECT_EQ(ListColumn(0), (std::vector<std::string>{"D001", "D002"}));
    // Column 10 of a completed list is the call result, filled from reply column c8.
    EXPECT_EQ(ListColumn(10).front(), "1.통화성공");
    // The last results come from the first row of the page, before any row is tapped.
    EXPECT_EQ(m_pScene->GetLastCallResult(), "1.통화성공");
    EXPECT_EQ(m_pScene->GetLastConsultResult(), "0000.통화완료");

    // A completed row brings its results onto the call screen, and its history below.
    TouchAndSettle(RowWithKey("D001"));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pPanel->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListData.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0]->GetText(), "01055550001");
    // Unlike a preview row, a completed row has results of its own, and they replace those on the
    // call screen.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "1.통화성공");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(), "0000.통화완료");
    EXPECT_EQ(m_pScene->GetSelectKey(), "D001");
    ASSERT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 2u);
    // The history runs from the newest call to the oldest, so the front row is the latest result
    // and the back row the first call.
    Node* newest = SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildren().front();
    EXPECT_EQ(newest->GetTag(), 1200);
    EXPECT_EQ(Label(newest, 2), "1.통화성공");
    EXPECT_EQ(m_pScene->GetLastConsultResult(), "0000.통화완료");

    // A history row puts its results and memo onto the call screen.
    Node* older = SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildren().back();
    // Tapping a history row replaces both results and the memo of the customer who is already
    // open. D001 had 1.통화성공 before and now shows 3.무응답.
    TouchAndSettle(older);
    EXPECT_EQ(m_pScene->GetResultValue(0), "3.무응답");
    EXPECT_EQ(m_pScene->GetResultValue(1), "9001.부재중");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[5]->GetText(), "부재");
}

TEST_F(ListsTest, ATappedRowReachesTheCallScreenWholeAndIsMarkedNextTime) {
    OpenPreviewA();
    Node* row = RowWithKey("A001");
    ASSERT_NE(row, nullptr);
    // Ten characters are shown whole; eleven are shortened, the companion keeps them all.
    EXPECT_EQ(Label(row, 4), "김하나");
    EXPECT_EQ(Label(row, 5), kTenCharacters);
    EXPECT_EQ(Label(row, 6), "서울특별시강남구역삼...");
    EXPECT_EQ(Label(row, 26), kElevenCharacters);
    EXPECT_FALSE(row->GetChildByTag(26)->IsVisible());

    TouchAndSettle(row);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0]->GetText(), "01011110001");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[2]->GetText(), kTenCharacters);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[3]->GetText(), kElevenCharacters);
    EXPECT_EQ(m_pScene->GetCallInfoText(3), kElevenCharacters);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[4]->GetText(), "VIP");
    // A preview row keeps the reset results.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "1.통화성공");
    // A001 has never been called: its history is empty and no message is shown.
    EXPECT_FALSE(MessageShown());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 0u);
    EXPECT_NE(LogText().find("QueryCallHistory thread end (RES_ERROR_DATA_NOT_FOUND)"),
              std::string::npos);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListKind.load(), 0);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pImgSelected->IsVisible());

    // The list opens again with its title and marks the row sent to the call screen.
    TouchAndSettle(Side(1105));
    ASSERT_EQ(Rows(), 20u);
    for (Node* each : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
        Node* mark = each->GetChildren().back();
        EXPECT_EQ(mark->IsVisible(), Label(each, 0) == "A001") << Label(each, 0);
    }
    // Another list has its own remembered row.
    TouchAndSettle(Side(1106));
    for (Node* each : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
        EXPECT_FALSE(each->GetChildren().back()->IsVisible());
    }
}

TEST_F(ListsTest, TheInformationQueryFindsANumberAndItsRowBecomesTheCustomer) {
    // The hyphens are dropped on the way to the search box, so 010-1111-0002 arrives as
    // 01011110002.
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-1111-0002");
    // The button is looked up below "ButtonPanel", a named child of the lobby panel.
    TouchAndSettle(
        Control(SceneWidgets(*m_pScene).m_Lobby.pPanel->GetChildByName("ButtonPanel"), 1103));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pSidePanel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryEdit->GetText(), "01011110002");
    // A reference to the live list of children. The tap further down empties it, so rows[0] is not
    // used after that.
    const std::vector<Node*>& rows = SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildren();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Label(rows[0], 0), "A002");
    // Label 1 is the running number and not a reply column, so the other labels are counted with
    // it in mind.
    EXPECT_EQ(Label(rows[0], 1), "1");
    EXPECT_EQ(Label(rows[1], 1), "2");
    // The same pair as in the customer lists: label 13 is cut to ten characters, and label 33,
    // again 20 higher, keeps the whole text.
    EXPECT_EQ(Label(rows[1], 13), "수납 안내를 거부한...");
    EXPECT_EQ(Label(rows[1], 33), "수납 안내를 거부한 고객임");

    TouchAndSettle(rows[0]);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pSidePanel->IsVisible());
    // Choosing a customer removes the rows found, so the next search starts numbering at 1 again.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildrenCount(), 0u);
    EXPECT_EQ(m_pScene->GetSelectKey(), "A002");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[1]->GetText(), "고객02");
    ASSERT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 1u);
    // The history of A002 has loaded as well, and its call gives the last result.
    EXPECT_EQ(m_pScene->GetLastCallResult(), "3.무응답");

    // Searching without a number asks for one.
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "");
    TouchAndSettle(
        Control(SceneWidgets(*m_pScene).m_Lobby.pPanel->GetChildByName("ButtonPanel"), 1103));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryEdit->GetText(), "");
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_InformationQuery.pPanel, 7101));
    EXPECT_EQ(MessageText(), "전화번호를 정확히 입력하고 조회하세요.");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_InformationQuery.pPanel, 7102));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pPanel->IsVisible());
}

TEST_F(ListsTest, AListReplyInTheBackgroundWaitsForTheForeground) {
    ASSERT_EQ(m_Sim.Control("fault 1006 delay 300").back().substr(0, 2), "ok");
    Touch(Side(1106));
    kavro::ui::SetBackground(true);
    ASSERT_TRUE(kavro::foundation::WaitForAppTasks(std::chrono::seconds(10)));
    // The reply reaches the UI thread while the application is in the background: nothing is
    // drawn, the rows wait in their slot.
    UiThreadQueue::Instance().RunPending();
    EXPECT_EQ(Rows(), 0u);
    EXPECT_TRUE(kavro::ui::HasDeferred(g_pScrollFunction));
    kavro::ui::SetBackground(false);
    EXPECT_EQ(kavro::ui::RunDeferredActions(), 1);
    EXPECT_EQ(Rows(), 19u);
}

TEST_F(ListsTest, AReplyForAListTheAgentHasLeftIsNotDrawn) {
    ASSERT_EQ(m_Sim.Control("fault 1006 delay 300").back().substr(0, 2), "ok");
    // The first touch sends the request for list 4 and the second closes the list, which sets the
    // kind to 0 while the reply is still on its way.
    Touch(Side(1106));
    Touch(Side(1106));  // closed again before the rows arrive
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rows(), 0u);
    // The reply remembers the kind it was asked for. It is dropped because 4 differs from the open
    // kind 0, otherwise rows would appear in a closed list.
    EXPECT_NE(LogText().find("QueryData reply of list 4 dropped: list 0 is open"),
              std::string::npos);
    // Without an open list there is nothing to ask for.
    kavro::workflow::QueryData(*m_pScene, "", "", "1");
    ASSERT_TRUE(Settle());
    // One request from the first touch is all: the direct QueryData with kind 0 has sent none.
    EXPECT_EQ(m_Sim.Journal("1006").size(), 1u);
}

// A failed reload must not clear the view first. The 19 rows are therefore counted again after
// each of the two failures.
TEST_F(ListsTest, ListQueryFailuresAreShownAndLeaveTheListAsItWas) {
    TouchAndSettle(Side(1106));
    ASSERT_EQ(Rows(), 19u);
    ASSERT_EQ(m_Sim.Control("fault 1006 close").back().substr(0, 2), "ok");
    // 1120 asks for the open list again. Reservations have no search form, so the request goes out
    // directly.
    TouchAndSettle(LobbyButton(1120));
    EXPECT_EQ(MessageText(),
              "(통화예약 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.");
    EXPECT_EQ(Rows(), 19u);
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    // The new fault takes the place of the closed connection for 1006, so it needs no clearing in
    // between.
    ASSERT_EQ(m_Sim.Control("fault 1006 result 9903").back().substr(0, 2), "ok");
    TouchAndSettle(LobbyButton(1120));
    EXPECT_EQ(MessageText(), "데이터베이스 연결에 실패했습니다.");
    // The code 9903 goes to the log, while the agent sees only the text that belongs to it.
    EXPECT_NE(LogText().find("QueryData error(9903)"), std::string::npos);
    EXPECT_EQ(Rows(), 19u);
}

TEST_F(ListsTest, EachQueryNamesItsStepWhenTheConnectionFails) {
    struct CCase {
        const char* code;
        std::function<void()> start;
        const char* message;
    };
    const CCase cases[] = {
        {"1004", [this] { Touch(Side(1105)); },
         "(프리뷰 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
        {"1011", [this] { kavro::workflow::QueryCallHistory(*m_pScene, "A002"); },
         "(통화이력 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
        {"1012", [this] { kavro::workflow::QueryInformationQuery(*m_pScene, "01011110002"); },
         "(전화번호 관련 정보 조회 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
        {"1009", [this] { kavro::workflow::QueryCallCompletedTitle("20251201", "20251231"); },
         "(통화완료 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(m_Sim.Control(std::string("fault ") + c.code + " close").back().substr(0, 2),
                  "ok");
        c.start();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(MessageText(), c.message);
        TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    }
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems().size(), 0u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildrenCount(), 0u);
}

}  // namespace
}  // namespace kavro::workflow::test
