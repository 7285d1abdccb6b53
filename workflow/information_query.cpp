// What the server knows about one telephone number (QueryInformationQuery).
#include "foundation/app_log.h"
#include "ui/scene_operations.h"
#include "workflow/list_queries.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"

namespace {

using kavro::ui::CSceneOperations;

// Runs on the worker and ends in one of three ways: the connection message, the server's own
// result code as the message, or the rows handed on to the UI thread.
void RunInformationWorker(CSceneOperations& scene, const std::string& number) {
    kavro::workflow::CWorkReply reply =
        kavro::workflow::RunWork(scene.Session().work, CRequestProcess::REQ_INFO_QUERY,
                                 [&number](CRequestProcess& w) { w.m_strParam6 = number; });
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
    // The rows are moved into the step because reply is gone once this worker returns, which can
    // be before the step runs.
    kavro::workflow::ShowOnUiThread(g_pScrollFunction,
                                    [rows = std::move(reply.vtRows)](CSceneOperations& s) {
                                        kavro::workflow::SampleAddInformationQuery(s, rows);
                                    });
}

}  // namespace

namespace kavro::workflow {

void QueryInformationQuery(CSceneOperations& scene, const std::string& number) {
    AddLog("QueryInformationQuery");
    // Done before the worker starts, so this clearing cannot wipe the new rows.
    scene.EmptyInformationRows();
    // number is copied, since SetInboundAction passes a local string that ends with its call;
    // scene is only referenced and must outlive the worker.
    StartWorker([&scene, number] { RunInformationWorker(scene, number); });
}

}  // namespace kavro::workflow
