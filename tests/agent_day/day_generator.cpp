#include "tests/agent_day/day_generator.h"

#include <string>
#include <utility>

namespace kavro::agentday {

namespace {

using Plan = std::deque<CDayEvent>;

CDayEvent E(const char* verb, std::string arg = {}) {
    return CDayEvent{verb, std::move(arg)};
}

void Add(Plan& plan, std::initializer_list<CDayEvent> events) {
    plan.insert(plan.end(), events.begin(), events.end());
}

// The callers of inbound calls: customers of the data (A002's number also has an information
// row of its own), a number only the information rows know, and a stranger.
constexpr const char* kCallers[] = {"01011110001", "01011110002", "01011110007", "01011110012",
                                    "01033330002", "0215550101",  "01099990000"};

// Fault modes of the server: refusals, time-outs (no answer within the receive limit) and
// dropped connections, and a slow answer that widens the moments between two acts.
constexpr const char* kFaultModes[] = {"result 9903", "result 9925", "silent", "close",
                                       "delay 600"};
constexpr const char* kFaultCodes[] = {"1013", "1014", "1015", "1011",
                                       "1005", "1012", "1008", "1004"};

}  // namespace

CDayGenerator::CDayGenerator(uint64_t seed, size_t length) : m_rng(seed), m_nLength(length) {}

int CDayGenerator::Pick(int n) {
    return n <= 1 ? 0 : static_cast<int>(m_rng() % static_cast<uint64_t>(n));
}

bool CDayGenerator::Chance(int percent) {
    return Pick(100) < percent;
}

std::string CDayGenerator::Caller() {
    return kCallers[Pick(static_cast<int>(std::size(kCallers)))];
}

std::string CDayGenerator::Memo() {
    return "메모 " + std::to_string(++m_nMemo);
}

CDayEvent CDayGenerator::Start() {
    m_bSlowVersion = Chance(30);
    ++m_nMade;
    return E("start", m_bSlowVersion ? "version slow" : "version ok");
}

std::optional<CDayEvent> CDayGenerator::Next(const CDayView& view) {
    if (!view.alive) {
        return std::nullopt;
    }
    if (m_nMade + 1 >= m_nLength && !m_bClosed && Chance(12)) {
        // The application ends as the host can end it: at once, whatever still runs (a request
        // in flight, a call on the phone, the rest of a plan).
        m_bClosed = true;
        m_plan.clear();
        ++m_nMade;
        return E("close");
    }
    if (m_nClearIn > 0 && --m_nClearIn == 0) {
        m_plan.push_front(E("sim", "clear " + m_strFaultCode));
    }
    if (m_nFreeIn > 0 && --m_nFreeIn == 0) {
        m_plan.push_front(E("host", "busy off"));
    }
    if (m_plan.empty()) {
        if (m_nMade >= m_nLength) {
            return std::nullopt;
        }
        m_plan = Choose(view);
        if (m_plan.empty()) {
            m_plan.push_back(E("wait", "50"));  // a move that had nothing to do here
        }
    }
    CDayEvent next = m_plan.front();
    m_plan.pop_front();
    ++m_nMade;
    return next;
}

CDayGenerator::Plan CDayGenerator::ServerFault() {
    Plan plan;
    const std::string code = kFaultCodes[Pick(static_cast<int>(std::size(kFaultCodes)))];
    const std::string mode = kFaultModes[Pick(static_cast<int>(std::size(kFaultModes)))];
    Add(plan, {E("sim", "fault " + code + " " + mode)});
    if (m_nClearIn == 0) {
        m_strFaultCode = code;
        m_nClearIn = static_cast<size_t>(3 + Pick(8));
    }
    return plan;
}

CDayGenerator::Plan CDayGenerator::PhoneEvent(const CDayView& view) {
    Plan plan;
    const bool idle = view.phoneState == "IDLE";
    switch (Pick(10)) {
        case 0:
        case 1:
            if (idle) {
                // An incoming call, mostly answered.
                Add(plan, {E("host", "incoming " + Caller()), E("wait", "300")});
                if (Chance(75)) {
                    Add(plan, {E("host", "answer")});
                }
            } else {
                Add(plan, {E("host", "hangup")});
            }
            break;
        case 2:
            Add(plan, {E("host", "answer")});
            break;
        case 3:
            Add(plan, {E("host", "hangup")});
            break;
        case 4:
            if (view.busy) {
                Add(plan, {E("host", "busy off")});
            } else if (Chance(40)) {
                Add(plan, {E("host", "busy on")});
                m_nFreeIn = static_cast<size_t>(2 + Pick(4));
            }
            break;
        case 5: {
            const char* modes[] = {"once", "twice", "empty"};
            Add(plan, {E("host", std::string("end-report ") + modes[Pick(3)])});
            break;
        }
        case 6: {
            // The far end: answers at once, soon, or never (the no-answer limit ends it).
            const char* delays[] = {"50", "150", "-1", "-1"};
            Add(plan, {E("host", std::string("answer-delay ") + delays[Pick(4)])});
            break;
        }
        case 7: {
            const char* talks[] = {"300", "800", "-1"};
            Add(plan, {E("host", std::string("talk-time ") + talks[Pick(3)])});
            break;
        }
        default:
            Add(plan, {E("wait", std::to_string(100 + Pick(900)))});
            break;
    }
    return plan;
}

// The plans that put acts close together in time (see the header).
CDayGenerator::Plan CDayGenerator::Planned(const CDayView& view, int which) {
    Plan plan;
    switch (which) {
        case 0:
            // A hang-up while the call ID is being asked for (the server answers slowly).
            Add(plan, {E("sim", "fault 1013 delay 700"), E("tap", "call"),
                       E("wait", std::to_string(100 + Pick(300))), E("tap", "call"), E("settle"),
                       E("sim", "clear 1013")});
            break;
        case 1:
            // An inbound call during which the agent picks the caller's row of the
            // information query, writes a memo, and registers after the call.
            Add(plan, {E("host", "incoming " + Caller()), E("wait", "400"), E("host", "answer"),
                       E("wait", "400"), E("row", "info " + std::to_string(Pick(2)))});
            if (Chance(50)) {
                Add(plan, {E("type", "memo " + Memo())});
            }
            Add(plan, {E("host", "hangup"), E("settle"), E("tap", "register"), E("settle")});
            break;
        case 2:
            // An automatic run of unanswered calls, disturbed: a memo for its first customer, a
            // busy phone, an incoming call or the box unticked between two calls, then a call
            // the customer answers.
            // Automatic calling takes its customers from the preview list.
            Add(plan, {E("tap", "side-preview"), E("settle"),
                       E("row", "preview-titles " + std::to_string(Pick(2))), E("settle"),
                       E("row", "customers " + std::to_string(Pick(6))), E("settle"),
                       E("host", "answer-delay -1")});
            if (!view.autoCall) {
                Add(plan, {E("tap", "auto-call")});
            }
            if (Chance(70)) {
                Add(plan, {E("type", "memo " + Memo())});
            }
            Add(plan, {E("tap", "call"), E("wait", std::to_string(900 + Pick(1500)))});
            switch (Pick(4)) {
                case 0:
                    Add(plan, {E("host", "busy on"), E("wait", "1500"), E("host", "busy off")});
                    break;
                case 1:
                    Add(plan, {E("host", "incoming " + Caller()), E("wait", "300"),
                               E("host", "answer"), E("wait", "500"), E("host", "hangup")});
                    break;
                case 2:
                    Add(plan, {E("tap", "auto-call")});
                    break;
                default:
                    break;
            }
            Add(plan,
                {E("host", "answer-delay 150"), E("wait", std::to_string(1000 + Pick(1500)))});
            break;
        case 3: {
            // A failed call-ID request.
            const char* modes[] = {"close", "result 9925", "silent"};
            Add(plan, {E("sim", std::string("fault 1013 ") + modes[Pick(3)]), E("tap", "call"),
                       E("settle"), E("sim", "clear 1013"), E("settle")});
            break;
        }
        default:
            // The recall search on a slow server; meanwhile the agent closes the list, sends an
            // SMS or looks the customer up, and opens the list again; when the rows arrive, the
            // other page.
            Add(plan, {E("tap", "side-recall"), E("type", "recall-from 20251201"),
                       E("type", "recall-to 20261231"), E("type", "recall-number 0104444"),
                       E("sim", "fault 1008 delay 900"), E("tap", "recall-search"),
                       E("tap", "side-recall"), E("tap", Chance(50) ? "sms" : "lookup"),
                       E("tap", "info-close"), E("tap", "side-recall"), E("wait", "1200"),
                       E("sim", "clear 1008"), E("tap", Chance(70) ? "page-prev" : "page-next"),
                       E("settle")});
            break;
    }
    return plan;
}

// A call is on the phone (or the console thinks so).
CDayGenerator::Plan CDayGenerator::DuringCall(const CDayView& view) {
    Plan plan;
    const int roll = Pick(100);
    if (roll < 30) {
        Add(plan, {Chance(50) ? E("settle") : E("wait", std::to_string(200 + Pick(800)))});
    } else if (roll < 48) {
        Add(plan, {E("tap", "call")});  // the agent hangs up
    } else if (roll < 56) {
        Add(plan, {E("type", "memo " + Memo())});
    } else if (roll < 60) {
        Add(plan, {E("tap", "lookup")});
    } else if (roll < 64) {
        Add(plan, {E("tap", "register")});
    } else if (roll < 68) {
        Add(plan, {E("tap", Chance(50) ? "no-answer" : "quick-next")});
    } else if (roll < 72) {
        Add(plan, {E("background"), E("wait", std::to_string(200 + Pick(800))), E("foreground")});
    } else if (roll < 76) {
        Add(plan, {E("tap", "auto-call")});
    } else {
        plan = PhoneEvent(view);
    }
    return plan;
}

// A customer is on the panel and the phone is free.
CDayGenerator::Plan CDayGenerator::WithCustomer(const CDayView& view) {
    Plan plan;
    const int roll = Pick(100);
    if (roll < 26) {
        Add(plan, {E("tap", "call")});
        if (Chance(30)) {
            Add(plan, {E("settle")});
        }
    } else if (roll < 36) {
        Add(plan, {E("tap", "register")});
    } else if (roll < 42) {
        // A result, and with a reservation from time to time.
        Add(plan, {E("tap", "result"), E("row", "popup " + std::to_string(Pick(5)))});
        if (Chance(50)) {
            Add(plan, {E("tap", "consult"), E("row", "popup " + std::to_string(Pick(4)))});
        }
        if (Chance(30)) {
            Add(plan, {E("tap", "resv-date"), E("row", "popup " + std::to_string(Pick(5))),
                       E("tap", "resv-hour"), E("row", "popup " + std::to_string(Pick(10))),
                       E("tap", "resv-minute"), E("row", "popup " + std::to_string(Pick(6)))});
        }
    } else if (roll < 48) {
        Add(plan, {E("type", "memo " + Memo())});
    } else if (roll < 51) {
        Add(plan, {E("row", "history " + std::to_string(Pick(2)))});
    } else if (roll < 56) {
        Add(plan, {E("tap", "auto-call")});
    } else if (roll < 58) {
        Add(plan, {E("tap", "two-number")});
    } else if (roll < 62) {
        Add(plan, {E("tap", Chance(50) ? "sms" : "lookup")});
    } else if (roll < 67) {
        Add(plan, {E("tap", Chance(60) ? "no-answer" : "quick-next")});
    } else if (roll < 70) {
        Add(plan, {E("tap", "side-preview")});
    } else if (roll < 90) {
        // The automatic run, the longest plan with the most ways to go wrong, twice as often.
        const int which = Pick(6);
        plan = Planned(view, which == 5 ? 2 : which);
    } else {
        plan = PhoneEvent(view);
    }
    return plan;
}

CDayGenerator::Plan CDayGenerator::ChooseInSession(const CDayView& view) {
    Plan plan;
    const int roll = Pick(100);
    if (roll < 3) {
        Add(plan, {E("tap", "logout")});
    } else if (roll < 5) {
        Add(plan, {E("tap", "clear")});
    } else if (roll < 8) {
        Add(plan, {E("background"), E("wait", std::to_string(100 + Pick(600)))});
        if (Chance(50)) {
            const Plan phone = PhoneEvent(view);
            plan.insert(plan.end(), phone.begin(), phone.end());
        }
        Add(plan, {E("foreground")});
    } else if (roll < 14) {
        plan = ServerFault();
    } else if (roll < 16) {
        Add(plan, {E("sim", "clear")});
    } else if (view.callLabel == "끊기" || view.phoneState != "IDLE") {
        plan = DuringCall(view);
    } else if (!view.panelNumber.empty()) {
        plan = WithCustomer(view);
    } else if (roll < 60) {
        // A customer from the preview list (its title first) or another tab.
        const char* tabs[] = {"side-preview",  "side-preview", "side-preview",  "side-reservation",
                              "side-prospect", "side-recall",  "side-completed"};
        Add(plan, {E("tap", tabs[Pick(7)])});
    } else if (roll < 72) {
        // An inbound call, mostly answered.
        Add(plan, {E("host", "incoming " + Caller()), E("wait", "300")});
        if (Chance(80)) {
            Add(plan, {E("host", "answer")});
        }
    } else if (roll < 76 && !view.customerPicked) {
        // A customer typed in by hand, before any came from a list.
        Add(plan, {E("type", "number 010-7777-" + std::to_string(1000 + Pick(9000)))});
    } else if (roll < 84) {
        Add(plan, {E("tap", Chance(50) ? "call" : "register")});
    } else if (roll < 90) {
        Add(plan, {E("tap", "auto-call")});
    } else {
        plan = PhoneEvent(view);
    }
    if (plan.empty()) {
        Add(plan, {E("wait", "50")});
    }
    return plan;
}

CDayGenerator::Plan CDayGenerator::Choose(const CDayView& view) {
    Plan plan;
    if (!m_bStartPlanned) {
        m_bStartPlanned = true;
        // While the version check is still answering, the application leaves the screen; the
        // check's answer comes, and then the phone reports a call end it never had, with an
        // empty text; back on screen.
        if (m_bSlowVersion && Chance(60)) {
            Add(plan, {E("background"), E("wait", std::to_string(700 + Pick(900))),
                       E("host", "disconnect"), E("wait", "200"), E("foreground"), E("settle")});
            return plan;
        }
    }
    if (view.background) {
        if (Chance(30)) {
            plan = PhoneEvent(view);
        }
        Add(plan, {E("foreground")});
        return plan;
    }
    if (Chance(4)) {
        // Things that happen whatever the screen shows.
        return Chance(50) ? PhoneEvent(view) : ServerFault();
    }
    if (view.blocked) {
        Add(plan, {E("settle")});
        return plan;
    }
    if (view.messageShown) {
        if (Chance(85)) {
            Add(plan, {E("tap", view.messageTwoButtons && Chance(30) ? "msg-cancel" : "msg-ok")});
            return plan;
        }
        return PhoneEvent(view);
    }
    if (view.exitPopupShown) {
        Add(plan, {E("tap", Chance(80) ? "exit-confirm" : "exit-cancel"), E("settle")});
        return plan;
    }
    if (view.loginShown) {
        if (Chance(85)) {
            Add(plan, {E("login"), E("settle")});
        } else {
            plan = Chance(50) ? ServerFault() : Plan{E("sim", "clear")};
        }
        return plan;
    }
    if (view.listPopupShown) {
        if (view.popupRows > 0 && Chance(85)) {
            Add(plan,
                {E("row", "popup " + std::to_string(Pick(static_cast<int>(view.popupRows))))});
        } else {
            Add(plan, {E("tap", "popup-close")});
        }
        return plan;
    }
    if (view.previewTitlesShown) {
        if (view.previewTitleRows > 0 && Chance(85)) {
            Add(plan, {E("row", "preview-titles " +
                                    std::to_string(Pick(static_cast<int>(view.previewTitleRows)))),
                       E("settle")});
        } else {
            Add(plan, {E("tap", "title-close")});
        }
        return plan;
    }
    if (view.infoShown) {
        const int roll = Pick(100);
        if (view.infoRows > 0 && roll < 60) {
            Add(plan, {E("row", "info " + std::to_string(Pick(static_cast<int>(view.infoRows))))});
        } else if (roll < 75) {
            Add(plan, {E("type", "info-number " + Caller()), E("tap", "info-search"), E("settle")});
        } else if (roll < 90) {
            Add(plan, {E("tap", "info-close")});
        } else {
            plan = PhoneEvent(view);
        }
        return plan;
    }
    if (view.recallFormShown) {
        if (Chance(80)) {
            Add(plan, {E("type", "recall-from 20251201"), E("type", "recall-to 20261231")});
            if (Chance(30)) {
                Add(plan, {E("type", "recall-number 0104444")});
            }
            Add(plan, {E("tap", "recall-search"), E("settle")});
        } else {
            Add(plan, {E("tap", "recall-close")});
        }
        return plan;
    }
    if (view.completedShown) {
        if (view.completedTitleRows > 0 && Chance(70)) {
            Add(plan,
                {E("row", "completed-titles " +
                              std::to_string(Pick(static_cast<int>(view.completedTitleRows)))),
                 E("settle")});
        } else if (Chance(70)) {
            Add(plan,
                {E("type", "completed-from 20251201"), E("tap", "completed-search"), E("settle")});
        } else {
            Add(plan, {E("tap", "completed-close")});
        }
        return plan;
    }
    if (view.customersShown) {
        const int roll = Pick(100);
        if (view.customerRows > 0 && roll < 70) {
            Add(plan, {E("row", "customers " + std::to_string(Pick(static_cast<int>(
                                                   std::min<size_t>(view.customerRows, 6))))),
                       E("settle")});
        } else if (view.customerRows > 0 && roll < 78) {
            Add(plan, {E("tap", Chance(50) ? "page-next" : "page-prev"), E("settle")});
        } else if (roll < 86) {
            // No rows (or another look): the list asked again, its title chosen anew, or the
            // tab closed.
            const char* asks[] = {"refresh", "preview-header", "side-preview", "side-recall"};
            Add(plan, {E("tap", asks[Pick(4)]), E("settle")});
        } else {
            plan = ChooseInSession(view);
        }
        return plan;
    }
    if (view.sessionShown) {
        return ChooseInSession(view);
    }
    Add(plan, {E("wait", "100")});
    return plan;
}

}  // namespace kavro::agentday
