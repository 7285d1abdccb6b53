// The two title lists: the preview titles (QueryPreviewDataTitle) and the completed-calls
// titles of a date range. Each reply item "title.count" becomes a TitleCountData; an item
// without "." is skipped.
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"

namespace {

using kavro::ui::CTitleScreens;

std::vector<TitleCountData> CollectTitles(const std::vector<std::string>& items) {
    std::vector<TitleCountData> titles;
    for (const std::string& item : items) {
        if (std::optional<TitleCountData> title = kavro::workflow::SplitTitleCount(item)) {
            titles.push_back(std::move(*title));
        }
    }
    return titles;
}

void ShowPreviewTitles(CTitleScreens screens, const kavro::workflow::CWorkReply& reply) {
    if (reply.strResult != "0000") {
        AddLog("QueryPreviewDataTitle error (%s)", reply.strResult.c_str());
        screens.Get<kavro::ui::CMessageView>().CallbackMsg(reply.strResult);
        return;
    }
    screens.Get<kavro::ui::CListsView>().ShowPreviewTitles(CollectTitles(reply.vtItems));
}

void RunPreviewTitleWorker(const kavro::ui::CSceneHandle& target) {
    AddLog("QueryPreviewDataTitle");
    kavro::workflow::CWorkReply reply =
        kavro::workflow::ExchangeWork(kavro::protocol::CPreviewTitlesRequest{});
    if (!reply.bExchanged) {
        kavro::workflow::OnUiThread<CTitleScreens>(target, [](CTitleScreens s) {
            AddLog("QueryPreviewDataTitle (Connect error)");
            s.Get<kavro::ui::CMessageView>().CallbackMsg(
                "(프리뷰 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                "주세요.");
        });
        return;
    }
    kavro::workflow::ShowOnUiThread<CTitleScreens>(
        target, g_pScrollFunction,
        [reply = std::move(reply)](CTitleScreens s) { ShowPreviewTitles(s, reply); });
}

void ShowCompletedTitles(CTitleScreens screens, const kavro::workflow::CWorkReply& reply) {
    if (reply.strResult != "0000") {
        AddLog("CallCompleted error(%s)", reply.strResult.c_str());
        screens.Get<kavro::ui::CMessageView>().CallbackMsg(reply.strResult);
        return;
    }
    screens.Get<kavro::ui::CListsView>().ShowCompletedTitles(CollectTitles(reply.vtItems));
}

void RunCompletedTitleWorker(const kavro::ui::CSceneHandle& target, const std::string& from,
                             const std::string& to) {
    kavro::protocol::CCompletedTitlesRequest request;
    request.strFrom = from;
    request.strTo = to;
    kavro::workflow::CWorkReply reply = kavro::workflow::ExchangeWork(request);
    if (!reply.bExchanged) {
        AddLog("CallCompleted (Connect error)");
        kavro::workflow::OnUiThread<CTitleScreens>(target, [](CTitleScreens s) {
            s.Get<kavro::ui::CMessageView>().CallbackMsg(
                "(통화완료 데이터 제목 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                "주세요.");
        });
        return;
    }
    kavro::workflow::ShowOnUiThread<CTitleScreens>(
        target, g_pScrollFunction,
        [reply = std::move(reply)](CTitleScreens s) { ShowCompletedTitles(s, reply); });
}

}  // namespace

namespace kavro::workflow {

void QueryPreviewDataTitle() {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("preview titles", [target] { RunPreviewTitleWorker(target); });
}

void QueryCallCompletedTitle(const std::string& from, const std::string& to) {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask(
        "completed-call titles", [target, from, to] { RunCompletedTitleWorker(target, from, to); });
}

}  // namespace kavro::workflow
