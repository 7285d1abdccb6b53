// The call workflows driven as the agent drives them, against a kavro-sim of their own: the call
// button, the phone's events through the host entry points (on host threads), the dropped-call
// notice and the registration, automatic calling with its no-answer watcher, inbound calls and
// the record information file. What the server received is read from the simulator's journal.
//
// The phone is the in-process telephony of the host port: it remembers what it was asked to
// dial and reports call ends through the same entry handlers the JNI entry points use.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/settings_store.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "foundation/time_limits.h"
#include "host/contact_lookup.h"
#include "host/entry_handlers.h"
#include "tests/workflow/workflow_fixture.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/no_answer_watcher.h"
#include "workflow/workflow_seams.h"

namespace kavro::workflow::test {
namespace {

namespace fs = std::filesystem;
using namespace kavro::engine;

// The "request" pieces of one journal line: three header pieces, then the work code's
// parameters in the order the request sends them.
std::vector<std::string> RequestPieces(const std::string& line) {
    std::vector<std::string> pieces;
    size_t at = line.find("\"request\":[");
    if (at == std::string::npos) {
        return pieces;
    }
    at += 11;
    while (at < line.size() && line[at] != ']') {
        if (line[at] != '"') {
            ++at;
            continue;
        }
        std::string piece;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size()) {
                ++at;
                piece += line[at] == 'n' ? '\n' : line[at];
            } else {
                piece += line[at];
            }
        }
        ++at;
        pieces.push_back(piece);
    }
    return pieces;
}

constexpr size_t kHeader = 3;

// The parameters of the last request with code, by parameter number, in the order of the work
// code's text ("1013": 16 15 6 19; "1014": 1 6 14 11 12 7 8 9 10 13 16 4; "1015": 16 18 19 15).
std::map<int, std::string> LastParams(CSimServer& sim, const std::string& code) {
    static const std::map<std::string, std::vector<int>> kOrder = {
        {"1013", {16, 15, 6, 19}},
        {"1014", {1, 6, 14, 11, 12, 7, 8, 9, 10, 13, 16, 4}},
        {"1015", {16, 18, 19, 15}}};
    std::map<int, std::string> params;
    const std::vector<std::string> lines = sim.Journal(code);
    if (lines.empty()) {
        return params;
    }
    const std::vector<std::string> pieces = RequestPieces(lines.back());
    const std::vector<int>& order = kOrder.at(code);
    for (size_t i = 0; i < order.size() && kHeader + i < pieces.size(); ++i) {
        params[order[i]] = pieces[kHeader + i];
    }
    return params;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("__", from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return items;
        }
        from = at + 2;
    }
}

// What the phone was asked to do, and its call ends (reported on host threads).
class CPhone {
  public:
    struct CDial {
        std::string text;
        std::string dial;
    };
    void Dialled(const std::string& text, const std::string& dial) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_vtDials.push_back({text, dial});
        m_bInCall = true;
    }
    // A call is on the phone from the dial until its end is reported.
    bool InCall() const { return m_bInCall.load(); }
    void Ended() { m_bInCall = false; }
    void Dropped(const std::string& number) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_vtDrops.push_back(number);
        // The far end is gone: the host reports the end with the text of the call.
        if (m_bEndOnDrop && !m_vtDials.empty()) {
            const std::string text = m_vtDials.back().text;
            m_vtThreads.emplace_back([this, text] {
                Ended();
                kavro::host::RunDisconnectCall(text);
            });
        }
    }
    void InboundFile(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_vtInboundFiles.push_back(text);
    }
    std::vector<CDial> Dials() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_vtDials;
    }
    std::vector<std::string> Drops() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_vtDrops;
    }
    std::vector<std::string> InboundFiles() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_vtInboundFiles;
    }
    void JoinHostThreads() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            threads.swap(m_vtThreads);
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
    bool m_bEndOnDrop = true;  // set before the test starts

  private:
    mutable std::mutex m_Mutex;
    std::vector<CDial> m_vtDials;
    std::vector<std::string> m_vtDrops;
    std::vector<std::string> m_vtInboundFiles;
    std::vector<std::thread> m_vtThreads;
    std::atomic<bool> m_bInCall{false};
};

// An entry point called on a host thread, as the host calls it.
template <typename F>
void OnHostThread(F f) {
    std::thread(std::move(f)).join();
}

class CallsTest : public WorkflowTest {
  protected:
    std::string DataText() override {
        // A002 has two unanswered calls in its history; E001 is a completed customer whose
        // title still has an open one.
        return WorkflowTestData() +
               "[customers]\nE001 | E반 | 01066660001 | 완료고객 | 서울 | 30대 | 일반\n"
               "E002 | E반 | 01066660002 | 열린고객 | 서울 | 30대 | 일반\n"
               "[history]\nA002 | 20251202100000 | 김상담 | 3 | 9001 | 또 부재\n"
               "E001 | 20251203100000 | 김상담 | 1 | 0000 | 가입 완료\n";
    }
    void SetUp() override {
        WorkflowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_strTxtDir = m_strTempDir + "/txt";
        fs::create_directories(m_strTxtDir);
        fs::create_directories(m_strTempDir + "/rec");
        SetHostConfigValue("AUTO_RECORD_TXT_DIR", m_strTxtDir);
        SetHostConfigValue("SIM_OPERATOR", "45005");
        SetHostConfigValue("DEVICE_COMPANY", "samsung");
        kavro::ui::HostPort().Amend([this](kavro::ui::CHostPort& port) {
            port.IsIdle = [this] { return m_bIdle.load() && !m_Phone.InCall(); };
            port.SendCall = [this](const std::string& t, const std::string& d) {
                m_Phone.Dialled(t, d);
            };
            port.DropCall = [this](const std::string& n) { m_Phone.Dropped(n); };
            port.SendInboundFile = [this](const std::string& t) { m_Phone.InboundFile(t); };
            // The contacts know nobody; the answer comes from a host thread.
            port.FindTelNum = [](const std::string&) {
                std::thread([] { kavro::host::DeliverContactName(""); }).detach();
            };
        });
        kavro::workflow::WorkflowSeams().Amend([](kavro::workflow::CWorkflowSeams& s) {
            s.CallAction = &kavro::workflow::DialNextCustomer;
        });
        LoginAs(kAgent01);
    }
    void TearDown() override {
        if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
            calls->EndSession("the test ends");
        }
        Settle();
        m_Phone.JoinHostThreads();
        g_bInbound = false;
        g_bIsAutoCall = false;
        g_bIsTwoNumber = false;
        SetHostConfigValue("AUTO_RECORD_TXT_DIR", "");
        SetHostConfigValue("SIM_OPERATOR", "");
        SetHostConfigValue("DEVICE_COMPANY", "");
        WorkflowTest::TearDown();
    }

    Widget* Side(int tag) { return Control(SceneWidgets(*m_pScene).m_pSidePanel, tag); }
    // The lobby's control with tag, wherever it sits in the lobby.
    Widget* Button(int tag) { return FindTag(SceneWidgets(*m_pScene).m_Lobby.pRoot, tag); }
    static Widget* FindTag(Node* node, int tag) {
        for (Node* child : node->GetChildren()) {
            if (child->GetTag() == tag) {
                if (auto* w = dynamic_cast<Widget*>(child)) {
                    return w;
                }
            }
            if (Widget* found = FindTag(child, tag)) {
                return found;
            }
        }
        return nullptr;
    }
    void TouchAndSettle(Node* control) {
        Touch(control);
        ASSERT_TRUE(Settle());
    }
    static std::string Label(Node* row, int tag) {
        auto* label = row != nullptr ? dynamic_cast<Text*>(row->GetChildByTag(tag)) : nullptr;
        return label != nullptr ? label->GetText() : "<none>";
    }
    // The agent opens the preview list of title and taps the customer with key.
    void PickPreviewCustomer(const std::string& title, const std::string& key) {
        TouchAndSettle(Side(1105));
        bool found = false;
        for (Node* item : SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems()) {
            if (Label(item, 0) == title) {
                TouchAndSettle(item);
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << "no title " << title;
        for (Node* row : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
            if (Label(row, 0) == key) {
                TouchAndSettle(row);
                ASSERT_EQ(m_pScene->GetSelectKey(), key);
                return;
            }
        }
        FAIL() << "no customer " << key;
    }
    // The call button, then until the phone was asked to dial call number n (from 1).
    void CallAndWaitForDial(size_t n) {
        Touch(Button(1101));
        ASSERT_TRUE(StepUntil([&] { return m_Phone.Dials().size() >= n; }));
        ASSERT_TRUE(Settle());
    }
    void EndCall(const std::string& text) {
        m_Phone.Ended();
        OnHostThread([text] { kavro::host::RunDisconnectCall(text); });
        ASSERT_TRUE(Settle());
    }
    std::vector<std::string> RecordFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_strTxtDir)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CPhone m_Phone;
    std::atomic<bool> m_bIdle{true};
    std::string m_strTxtDir;
    std::string m_strSms;  // UI thread
};

TEST_F(CallsTest, AnAnsweredCallIsRegisteredWithItsCallIdAndLeavesItsRecordFile) {
    PickPreviewCustomer("A반", "A001");
    CMyTime before;
    CallAndWaitForDial(1);
    EXPECT_EQ(g_strNowState.Get(), "Preview");
    EXPECT_EQ(g_strStateIcon.Get(), "Textures/Img_Calling.png");
    EXPECT_TRUE(g_bIsCalling.load());

    const auto start = LastParams(m_Sim, "1013");
    EXPECT_EQ(start.at(16), "");
    EXPECT_EQ(start.at(15), "8");
    EXPECT_EQ(start.at(6), "01011110001");
    const std::string callId = kavro::workflow::CallController()->Call().strCallId;
    ASSERT_EQ(callId.size(), 20u);

    const CPhone::CDial dial = m_Phone.Dials().back();
    EXPECT_EQ(dial.dial, "01011110001");
    const std::vector<std::string> items = Split(dial.text);
    ASSERT_EQ(items.size(), 13u) << dial.text;
    EXPECT_EQ(items[0], "127.0.0.1");
    EXPECT_EQ(items[1], "agent01");
    EXPECT_EQ(items[4], "OUT");
    EXPECT_EQ(items[5], callId);
    EXPECT_EQ(items[6], "01099998888");
    EXPECT_EQ(items[7], "01011110001");
    EXPECT_EQ(items[8], callId.substr(0, 8));
    EXPECT_EQ(items[9], callId.substr(8, 6));
    EXPECT_EQ(items[10], "A001");

    // The customer answered and hung up; the host reports the end with the text it was given.
    EndCall(dial.text);
    const auto drop = LastParams(m_Sim, "1015");
    EXPECT_EQ(drop.at(16), callId);
    EXPECT_EQ(drop.at(15), "8");
    EXPECT_EQ(drop.at(18), drop.at(19));
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    EXPECT_EQ(g_strStateIcon.Get(), "Textures/Img_Waiting.png");
    EXPECT_FALSE(MessageShown()) << MessageText();

    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(kavro::calls::IsRecordInfoFileName(files[0])) << files[0];
    // Named after the server's acceptance and the end, both today.
    EXPECT_EQ(files[0].substr(0, 9), std::string(before.GetDateSeqYMD()) + "_");
    EXPECT_EQ(FileText(m_strTxtDir + "/" + files[0]), dial.text);
    EXPECT_NE(LogText().find("Make record text file(" + m_strTxtDir + "/" + files[0]),
              std::string::npos);

    // The agent registers a success.
    TouchAndSettle(Button(1104));
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "A001");
    EXPECT_EQ(reg.at(6), "01011110001");
    EXPECT_EQ(reg.at(14), "1");
    EXPECT_EQ(reg.at(11), "1");
    EXPECT_EQ(reg.at(12), "0000");
    EXPECT_EQ(reg.at(7), "김하나");
    EXPECT_EQ(reg.at(16), callId);
    EXPECT_EQ(reg.at(4), "");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    EXPECT_EQ(m_pScene->GetSelectKey(), "");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "");
}

TEST_F(CallsTest, TheReservationIsJoinedWithoutPaddingAndTravelsOnlyWithItsRegistration) {
    PickPreviewCustomer("A반", "A003");
    m_pScene->SetResultField(0, "1.통화성공");
    m_pScene->SetResultField(1, "0006.통화예약");
    m_pScene->SetResultField(2, "2020-01-31");
    m_pScene->SetResultField(3, "9시");
    m_pScene->SetResultField(4, "5분");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(LastParams(m_Sim, "1014").at(4), "202001319500");
    // The simulator wants 14 digits: the registration fails and says so.
    EXPECT_TRUE(MessageShown());
    EXPECT_NE(MessageText(), "등록되었습니다.");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // The next registration of the same customer is no reservation: nothing of it remains.
    m_pScene->SetResultField(0, "3.무응답");
    m_pScene->SetResultField(1, "9001.부재중");
    TouchAndSettle(Button(1104));
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(11), "3");
    EXPECT_EQ(reg.at(4), "");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
}

TEST_F(CallsTest, RegistrationsAreCheckedAndConfirmed) {
    // No number: nothing is sent.
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "전화번호가 입력되지 않았습니다.");
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // A number typed in by hand: a new customer, after the agent confirms.
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-7777-0001");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "신규데이터 입니다.\n통화 정보를 등록 하시겠습니까?");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "");
    EXPECT_EQ(reg.at(14), "4");
    EXPECT_EQ(reg.at(6), "01077770001");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // A completed customer (first list row 1/0000, history shown).
    struct CCase {
        const char* consult;
        const char* message;
        bool confirm;  // a confirm box whose yes registers a change (kind 3)
    };
    const CCase cases[] = {
        {"0001.재통화약속", "통화 완료된 데이터는 재통화 약속을 할 수 없습니다.", false},
        {"0006.통화예약", "통화 완료된 데이터는 통화 예약을 할 수 없습니다.", false},
        {"0000.통화완료", "통화 완료된 고객입니다.\n통화 정보를 변경하시겠습니까?", true},
    };
    // The refusals leave the customer on screen; the confirmed change comes last.
    PickPreviewCustomer("E반", "E001");
    ASSERT_TRUE(StepUntil([this] { return m_pScene->HasCallHistoryRows(); }));
    auto& rows = SceneWidgets(*m_pScene).m_vtListData;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()->m_strField[0], "E001");
    // The results of the customer's last call, as the completed-calls list carries them.
    rows.front()->m_strField[10] = "1.통화성공";
    rows.front()->m_strField[11] = "0000.통화완료";
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.consult);
        m_pScene->SetResultField(0, "1.통화성공");
        m_pScene->SetResultField(1, c.consult);
        const size_t sent = m_Sim.Journal("1014").size();
        TouchAndSettle(Button(1104));
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible(), c.confirm);
        EXPECT_EQ(m_Sim.Journal("1014").size(), sent);
        TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
        if (c.confirm) {
            reg = LastParams(m_Sim, "1014");
            EXPECT_EQ(m_Sim.Journal("1014").size(), sent + 1);
            EXPECT_EQ(reg.at(1), "E001");
            EXPECT_EQ(reg.at(14), "3");
            EXPECT_EQ(MessageText(), "등록되었습니다.");
            TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
        } else {
            EXPECT_EQ(m_Sim.Journal("1014").size(), sent);
        }
    }
}

TEST_F(CallsTest, AnAutomaticRunRegistersNoAnswersUntilTheAgentHangsUp) {
    kavro::engine::SettingsStore::Instance().SetIntegerForKey(S_TWO_IGNORE_COUNT, 3);
    TimeLimits().nNoAnswerGraceMs = 50;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    g_nNoAnswerTimeLimit = 0;
    // A002 rings out, then A001 (the chain's first customer without history).
    CallAndWaitForDial(1);
    ASSERT_TRUE(StepUntil([this] { return m_Phone.Dials().size() >= 2; }, 20000)) << LogText();
    // The third call waits for the agent (each call takes the limit when it is dialled).
    g_nNoAnswerTimeLimit = 60;
    ASSERT_TRUE(StepUntil([this] { return m_Phone.Dials().size() >= 3; }, 20000)) << LogText();
    ASSERT_TRUE(StepUntil([this] { return m_Sim.Journal("1014").size() == 2; }));

    const std::vector<std::string> regs = m_Sim.Journal("1014");
    ASSERT_EQ(regs.size(), 2u);
    std::vector<std::string> first = RequestPieces(regs[0]);
    std::vector<std::string> second = RequestPieces(regs[1]);
    ASSERT_GT(first.size(), kHeader + 4);
    ASSERT_GT(second.size(), kHeader + 4);
    // The history of A002 already held two "3.무응답": the third gives "9002.연락안됨".
    EXPECT_EQ(first[kHeader + 0], "A002");
    EXPECT_EQ(first[kHeader + 3], "3");
    EXPECT_EQ(first[kHeader + 4], "9002");
    EXPECT_EQ(second[kHeader + 0], "A001");
    EXPECT_EQ(second[kHeader + 3], "3");
    EXPECT_EQ(second[kHeader + 4], "9001");
    EXPECT_EQ(m_Sim.Journal("1015").size(), 2u);
    EXPECT_EQ(m_Phone.Drops().size(), 2u);
    EXPECT_TRUE(g_bIsNowAutoCall.load());
    EXPECT_NE(LogText().find("DisconnectThreadTime (auto call)"), std::string::npos);
    EXPECT_NE(LogText().find("AddCallResult end & QueryData"), std::string::npos);

    // The hang-up button ends the run: the call ends, and nothing is registered or dialled.
    TouchAndSettle(Button(1101));
    ASSERT_TRUE(StepUntil([this] { return m_Sim.Journal("1015").size() == 3; }));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(m_Sim.Journal("1014").size(), 2u);
    EXPECT_EQ(m_Phone.Dials().size(), 3u);
    EXPECT_NE(LogText().find("Press disconnect"), std::string::npos);
}

TEST_F(CallsTest, TheHangUpBetweenTwoCallsOfARunDialsNobody) {
    TimeLimits().nNoAnswerGraceMs = 50;
    kavro::workflow::AutoCallPauseMs() = 1500;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    g_nNoAnswerTimeLimit = 0;
    CallAndWaitForDial(1);
    // Unanswered, registered; the next customer's call waits for the pause.
    ASSERT_TRUE(StepUntil([this] {
        return m_Sim.Journal("1011").size() >= 2 && g_bIsCalling.load() && !m_Phone.InCall();
    }));
    TouchAndSettle(Button(1101));  // the pause ends within the settle
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    EXPECT_EQ(m_Phone.Dials().size(), 1u);
    EXPECT_EQ(m_Phone.Drops().size(), 1u) << "nothing was on the phone to hang up";
    EXPECT_EQ(m_Sim.Journal("1013").size(), 1u);
    EXPECT_NE(LogText().find("QueryCallHistory automatic calling ended during the pause"),
              std::string::npos);
}

TEST_F(CallsTest, TheNoAnswerButtonRegistersAndDialsTheNextCustomer) {
    PickPreviewCustomer("A반", "A001");
    Touch(Button(1113));
    ASSERT_TRUE(StepUntil([this] { return !m_Phone.Dials().empty(); }));
    ASSERT_TRUE(Settle());
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "A001");
    EXPECT_EQ(reg.at(11), "3");
    EXPECT_EQ(reg.at(12), "9001");
    EXPECT_EQ(reg.at(14), "1");
    EXPECT_FALSE(MessageShown()) << "no \"등록되었습니다.\" box in a chain: " << MessageText();
    // A001 and A002 have a history now: the next customer of the title is A003.
    EXPECT_EQ(m_pScene->GetSelectKey(), "A003");
    EXPECT_EQ(m_Phone.Dials().back().dial, "01011110003");
    EXPECT_FALSE(g_bIsNowAutoCall.load()) << "a quick result is no automatic run";
}

TEST_F(CallsTest, TheSmsGoesToTheDialForm) {
    kavro::ui::HostPort().Amend([this](kavro::ui::CHostPort& port) {
        port.SendSMS = [this](int kind, const std::string& number, const std::string& text) {
            m_strSms = std::to_string(kind) + " " + number + " [" + text + "]";
        };
    });
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-1234-5678");
    g_bIsTwoNumber = true;
    TouchAndSettle(Button(1102));
    EXPECT_EQ(m_strSms, "0 *28101012345678 []");
    SetHostConfigValue("SIM_OPERATOR", "45006");
    TouchAndSettle(Button(1102));
    EXPECT_EQ(m_strSms, "0 01012345678# []");
}

TEST_F(CallsTest, ABusyPhoneIsRefusedWithoutARequest) {
    PickPreviewCustomer("A반", "A001");
    m_bIdle = false;
    TouchAndSettle(Button(1101));
    EXPECT_EQ(MessageText(), "통화중에는 전화를 걸 수 없습니다.");
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_TRUE(m_Sim.Journal("1013").empty());
    EXPECT_TRUE(m_Phone.Dials().empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    // The quick results refuse the same way.
    TouchAndSettle(Button(1113));
    EXPECT_EQ(MessageText(), "통화중에는 전화를 걸 수 없습니다.");
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
}

TEST_F(CallsTest, CallEndsTheHostGetsWrong) {
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    const std::string text = m_Phone.Dials().back().text;
    // Reported twice: one notice, one file.
    EndCall(text);
    EndCall(text);
    EXPECT_EQ(m_Sim.Journal("1015").size(), 1u);
    EXPECT_EQ(RecordFiles().size(), 1u);

    // The next call ends without its text: the agent is told, the notice still goes.
    CallAndWaitForDial(2);
    EndCall("");
    EXPECT_EQ(MessageText(), "전화끊기 실패\n데이터가 비어있거나\nAndroid 버전이 9.0 이상입니다.");
    EXPECT_EQ(m_Sim.Journal("1015").size(), 2u);
    EXPECT_EQ(RecordFiles().size(), 1u) << "a text without items gives no file";
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
}

TEST_F(CallsTest, AReplyWithoutACallIdStillDialsWithTodaysStamp) {
    ASSERT_EQ(m_Sim.Control("fault 1013 result 0000").back().substr(0, 2), "ok");
    PickPreviewCustomer("A반", "A001");
    CMyTime now;
    CallAndWaitForDial(1);
    const std::vector<std::string> items = Split(m_Phone.Dials().back().text);
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[5], "");
    EXPECT_EQ(items[8], now.GetDateSeqYMD());
    EXPECT_EQ(items[9].size(), 6u);
}

TEST_F(CallsTest, AnInboundTwoNumberCallShowsTheCallerAndIsRegistered) {
    g_bInbound = true;
    SetHostConfigValue("SIM_OPERATOR", "45008");
    OnHostThread([] { kavro::host::RunIncomingNumber("*7701011110002"); });
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryEdit->GetText(), "01011110002");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "01011110002");
    EXPECT_EQ(g_strNowState.Get(), "Inbound");
    EXPECT_TRUE(g_bIsCalling.load());
    ASSERT_FALSE(m_Sim.Journal("1012").empty());
    EXPECT_NE(m_Sim.Journal("1012").back().find("\"01011110002\""), std::string::npos);

    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Phone.InboundFiles().size(), 1u);
    const std::string text = m_Phone.InboundFiles().back();
    const std::vector<std::string> items = Split(text);
    ASSERT_EQ(items.size(), 13u) << text;
    EXPECT_EQ(items[4], "IN");
    EXPECT_EQ(items[5].size(), 20u);
    EXPECT_EQ(items[7], "7701011110002");
    EXPECT_EQ(items[10], "");
    const auto start = LastParams(m_Sim, "1013");
    EXPECT_EQ(start.at(16), items[5]);
    EXPECT_EQ(start.at(15), "6");
    EXPECT_EQ(start.at(6), "*7701011110002");

    EndCall(text);
    const auto drop = LastParams(m_Sim, "1015");
    EXPECT_EQ(drop.at(16), items[5]);
    EXPECT_EQ(drop.at(15), "6");
    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(FileText(m_strTxtDir + "/" + files[0]), text);
}

TEST_F(CallsTest, AnIncomingCallInTheBackgroundIsShownOnTheReturn) {
    g_bInbound = true;
    kavro::ui::SetBackground(true);
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(kavro::ui::HasDeferred(g_pLastFunction));
    // The answer still registers the call at once.
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(LastParams(m_Sim, "1013").at(15), "6");

    kavro::ui::SetBackground(false);
    kavro::ui::RunDeferredActions();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "01011110002");
    EXPECT_FALSE(kavro::ui::HasDeferred(g_pLastFunction));
}

TEST_F(CallsTest, WithInboundOffAnAnsweredCallsEndIsIgnoredOnce) {
    g_bInbound = false;
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(m_Phone.InboundFiles().empty());
    EndCall("01011110002");
    EXPECT_TRUE(m_Sim.Journal("1015").empty());
    EXPECT_TRUE(RecordFiles().empty());

    // The next call end is handled.
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    EndCall(m_Phone.Dials().back().text);
    EXPECT_EQ(m_Sim.Journal("1015").size(), 1u);
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(CallsTest, ACallEndAfterTheLogoutKeepsItsRecordFile) {
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    const std::string text = m_Phone.Dials().back().text;
    m_pScene->SetLogout();
    EndCall(text);
    EXPECT_TRUE(m_Sim.Journal("1015").empty());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(CallsTest, TheCheckBoxesAreSavedAtOnce) {
    auto* two = SceneWidgets(*m_pScene).m_pChkTwoNumber;
    auto* autoCall = SceneWidgets(*m_pScene).m_pChkAutoCall;
    const bool twoBefore = two->IsSelected();
    Touch(two);
    EXPECT_EQ(g_bIsTwoNumber.load(), !twoBefore);
    EXPECT_EQ(SettingsStore::Instance().GetBoolForKey(S_TWO_NUMBER, twoBefore), !twoBefore);
    const bool autoBefore = autoCall->IsSelected();
    Touch(autoCall);
    EXPECT_EQ(g_bIsAutoCall.load(), !autoBefore);
    EXPECT_EQ(SettingsStore::Instance().GetBoolForKey(S_AUTO_CALL, autoBefore), !autoBefore);
}

}  // namespace
}  // namespace kavro::workflow::test
