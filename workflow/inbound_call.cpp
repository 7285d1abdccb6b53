// The inbound call on the UI thread: the screens prepared for the caller (SetInboundAction, now
// or on the return to the foreground) and the registration of the answered call with the server
// (SetInboundCallStatistic). The host's own events are in phone_events.cpp.
#include <string>

#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "protocol/work_exchange.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"

namespace {

constexpr char kInboundCallType[] = "6";

}  // namespace

namespace kavro::workflow {

void SetInboundAction(kavro::ui::CInboundScreens screens, const std::string& caller) {
    kavro::ui::CCustomerView& customer = screens;
    customer.CloseSideMenu();
    // The status "Inbound" is the call controller's, set when the call rings.
    customer.ClearScreen(false);
    std::string number = caller;
    if (number.empty()) {
        return;  // a hidden number: no information query
    }
    kavro::calls::SubtractPrefixFull(number, g_strSimOperator.Get());
    customer.ShowInformationQueryFor(number);
    QueryInformationQuery(screens, number);
}

void SetInboundCallStatistic(const std::string& callId, const std::string& number, int seconds) {
    AddLog("SetInboundCallStatistic");
    kavro::foundation::PostAppTask("inbound call statistic", [callId, number, seconds] {
        // Fire and forget: the outcome shows only in the request's log lines.
        kavro::protocol::CCallStartRequest request;
        request.strCallId = callId;
        request.strNumber = number;
        request.strType = std::string(kInboundCallType);
        request.nSecondsSinceLastCall = seconds;
        ExchangeWork(request);
    });
}

}  // namespace kavro::workflow
