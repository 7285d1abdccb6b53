// The two title lists: the preview titles (QueryPreviewDataTitle) and the completed-calls
// titles of a date range. Each reply item "title.count" becomes a TitleCountData; an item
// without "." is skipped.
#include "foundation/app_log.h"
#include "ui/kavro_mobile.h"
#include "workflow/list_rows.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"

namespace {

void CollectTitles(kavro_mobile& scene, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        if (std::optional<TitleCountData> title = kavro::workflow::SplitTitleCount(item)) {
            scene.m_vtTitleCount.push_back(std::make_unique<TitleCountData>(std::move(*title)));
        }
    }
}

void ShowPreviewTitles(kavro_mobile& scene, const kavro::workflow::CWorkReply& reply) {
    if (reply.strResult != "0000") {
        AddLog("QueryPreviewDataTitle error (%s)", reply.strResult.c_str());
        scene.CallbackMsg(reply.strResult);
        return;
    }
    CollectTitles(scene, reply.vtItems);
    scene.AddPreviewList();
    scene.m_SelectPreviewData.pRoot->SetVisible(true);
}

void RunPreviewTitleWorker(kavro_mobile& scene) {
    kavro::workflow::CWorkReply reply =
        kavro::workflow::RunWork(scene.work, CRequestProcess::REQ_PREVIEW_TITLE,
                                 [](CRequestProcess&) { AddLog("QueryPreviewDataTitle"); });
    if (!reply.bExchanged) {
        kavro::workflow::OnUiThread([](kavro_mobile& s) {
            AddLog("QueryPreviewDataTitle (Connect error)");
            s.CallbackMsg(
                "(프리뷰 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                "주세요.");
        });
        return;
    }
    kavro::workflow::ShowOnUiThread(g_pScrollFunction, [reply = std::move(reply)](kavro_mobile& s) {
        ShowPreviewTitles(s, reply);
    });
}

void ShowCompletedTitles(kavro_mobile& scene, const kavro::workflow::CWorkReply& reply) {
    if (reply.strResult != "0000") {
        AddLog("CallCompleted error(%s)", reply.strResult.c_str());
        scene.CallbackMsg(reply.strResult);
        return;
    }
    CollectTitles(scene, reply.vtItems);
    scene.AddCallCompletedList();
}

void RunCompletedTitleWorker(kavro_mobile& scene, const std::string& from, const std::string& to) {
    kavro::workflow::CWorkReply reply = kavro::workflow::RunWork(
        scene.work, CRequestProcess::REQ_COMPLETE_TITLE, [&from, &to](CRequestProcess& w) {
            w.m_strParam4 = from;
            w.m_strParam5 = to;
        });
    if (!reply.bExchanged) {
        AddLog("CallCompleted (Connect error)");
        scene.CallbackMsg(
            "(통화완료 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
            "주세요.");
        return;
    }
    kavro::workflow::ShowOnUiThread(g_pScrollFunction, [reply = std::move(reply)](kavro_mobile& s) {
        ShowCompletedTitles(s, reply);
    });
}

}  // namespace

void kavro_mobile::QueryPreviewDataTitle() {
    kavro::workflow::StartWorker([this] { RunPreviewTitleWorker(*this); });
}

void kavro_mobile::QueryCallCompletedTitle(const std::string& from, const std::string& to) {
    kavro::workflow::StartWorker([this, from, to] { RunCompletedTitleWorker(*this, from, to); });
}
