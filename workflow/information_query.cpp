// What the server knows about one telephone number (QueryInformationQuery).
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "protocol/work_exchange.h"
#include "workflow/list_queries.h"
#include "workflow/reply_tail.h"
#include "workflow/ui_steps.h"

using kavro::protocol::CWorkReply;

namespace {

using kavro::ui::CTitleScreens;

void CompleteInformation(CTitleScreens screens, const kavro::protocol::CWorkReply& reply) {
    kavro::workflow::CReplyTail tail;
    tail.connectLog = "QueryInformationQuery (Connect error)";
    tail.failedText = kavro::workflow::FailedText("(전화번호 관련 정보 조회 실패)");
    if (kavro::workflow::JudgeReply(screens, reply, tail) !=
        kavro::workflow::ReplyVerdict::kAccepted) {
        return;
    }
    kavro::workflow::ShowOnUiThread<CTitleScreens>(
        kavro::ui::CSceneHandle::Current(), g_pScrollFunction,
        [rows = reply.vtRows](CTitleScreens s) {
            kavro::workflow::SampleAddInformationQuery(s, rows);
        });
}

}  // namespace

namespace kavro::workflow {

void QueryInformationQuery(CTitleScreens screens, const std::string& number) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("QueryInformationQuery");
    screens.Get<kavro::ui::CListsView>().EmptyInformationRows();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    const bool posted = kavro::foundation::PostAppTask("information query", [target, number] {
        CWorkReply reply = ExchangeWork(kavro::protocol::CInformationRequest{number});
        OnUiThread<CTitleScreens>(
            target, [reply = std::move(reply)](CTitleScreens s) { CompleteInformation(s, reply); });
    });
    if (!posted) {
        CompleteInformation(screens, CWorkReply{});
    }
}

}  // namespace kavro::workflow
