// What the server knows about one telephone number (QueryInformationQuery).
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "ui/scene_operations.h"
#include "workflow/list_queries.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"

namespace {

using kavro::ui::CSceneOperations;

void CompleteInformation(CSceneOperations& scene, const kavro::workflow::CWorkReply& reply) {
    if (!reply.bExchanged) {
        AddLog("QueryInformationQuery (Connect error)");
        scene.CallbackMsg(
            "(전화번호 관련 정보 조회 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.");
        return;
    }
    if (reply.strResult != "0000") {
        scene.CallbackMsg(reply.strResult);
        return;
    }
    kavro::workflow::ShowOnUiThread(kavro::ui::CSceneHandle::Current(), g_pScrollFunction,
                                    [rows = reply.vtRows](CSceneOperations& s) {
                                        kavro::workflow::SampleAddInformationQuery(s, rows);
                                    });
}

}  // namespace

namespace kavro::workflow {

void QueryInformationQuery(CSceneOperations& scene, const std::string& number) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("QueryInformationQuery");
    scene.EmptyInformationRows();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    const bool posted = kavro::foundation::PostAppTask("information query", [target, number] {
        CWorkReply reply = ExchangeWork(CRequestProcess::REQ_INFO_QUERY,
                                        [&number](CRequestProcess& w) { w.m_strParam6 = number; });
        OnUiThread(target, [reply = std::move(reply)](CSceneOperations& s) {
            CompleteInformation(s, reply);
        });
    });
    if (!posted) {
        CompleteInformation(scene, CWorkReply{});
    }
}

}  // namespace kavro::workflow
