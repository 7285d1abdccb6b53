// The outbound call's request: the make-call worker asks the server for a call ID ("1013") and,
// for a call of an automatic run, asks the host's contacts for the name the recorder will use.
// Its reply goes to the call controller, which dials (or not, when the call was hung up or
// abandoned meanwhile).
#include <string>

#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "host/contact_lookup.h"
#include "protocol/work_exchange.h"
#include "ui/host_port.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"

namespace kavro::workflow {

namespace {

void RunMakeCall(const kavro::ui::CSceneHandle& target, const COutboundRequest& request) {
    AddLog("Outbound MakeCall ID");
    CCallIdReply reply;
    kavro::protocol::CCallStartRequest start;  // no call ID: the server gives it
    start.strNumber = request.strNumber;
    start.strType = request.strType;
    start.nSecondsSinceLastCall = request.nSecondsSinceLastCall;
    reply.reply = ExchangeWork(start);
    reply.tmAccepted = CMyTime();
    // A failed or refused request is logged where its reply is judged (the call controller).
    if (reply.reply.bExchanged && reply.reply.strResult == "0000" && request.bAutomatic) {
        bool answered = false;
        const auto port = kavro::ui::HostPort().Get();
        std::function<void(const std::string&)> ask;
        if (port->FindTelNum) {
            ask = port->FindTelNum;
        }
        reply.strContactName = kavro::host::FindContactName(request.strLookupNumber,
                                                            kCallContactLookupWait, &answered, ask);
        if (!answered) {
            AddLog("Outbound MakeCall contact lookup unanswered after %lld ms, watching by number",
                   static_cast<long long>(kCallContactLookupWait.count()));
        }
    }
    using CMessageOnly = kavro::ui::CViews<kavro::ui::CMessageView>;
    CCallController::PostFor<CMessageOnly>(target, "call ID reply",
                                           [serial = request.nSerial, reply = std::move(reply)](
                                               CCallController& calls, CMessageOnly screens) {
                                               calls.OnCallIdReply(screens, serial, reply);
                                           });
}

}  // namespace

bool StartMakeCall(const kavro::ui::CSceneHandle& target, const COutboundRequest& request) {
    return kavro::foundation::PostAppTask("make call",
                                          [target, request] { RunMakeCall(target, request); });
}

}  // namespace kavro::workflow
