// The fixture of the call tests: the console logged in against a kavro-sim of its own, with an
// in-process phone behind the host port that remembers what it was asked to dial and reports call
// ends through the same entry handlers the JNI entry points use; and readers of what the server
// received (the simulator's journal).
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "host/contact_lookup.h"
#include "host/entry_handlers.h"
#include "tests/workflow/workflow_fixture.h"
#include "ui/host_port.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/workflow_seams.h"

namespace kavro::workflow::test {

namespace fs = std::filesystem;
using namespace kavro::engine;

// The parameters of the last request with code, by parameter number ("1013": 16 15 6 19;
// "1014": 1 6 14 11 12 7 8 9 10 13 16 4; "1015": 16 18 19 15). Empty when none was sent.
std::map<int, std::string> LastParams(CSimServer& sim, const std::string& code);
// The same for every request with code, oldest first.
std::vector<std::map<int, std::string>> AllParams(CSimServer& sim, const std::string& code);
// The items of a record information text.
std::vector<std::string> Split(const std::string& text);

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

}  // namespace kavro::workflow::test
