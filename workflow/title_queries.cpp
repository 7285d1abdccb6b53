// The two title lists: the preview titles (QueryPreviewDataTitle) and the completed-calls
// titles of a date range. Each reply item "title.count" becomes a TitleCountData; an item
// without "." is skipped.
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "protocol/work_exchange.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/reply_tail.h"
#include "workflow/ui_steps.h"

using kavro::protocol::CWorkReply;

namespace {

using kavro::ui::CTitleScreens;

// Keeps the order of the reply: "A.3", "B", "C.5" gives two entries, A and then C. An empty reply
// gives an empty list, which the callers still hand to the scene.
std::vector<TitleCountData> CollectTitles(const std::vector<std::string>& items) {
    std::vector<TitleCountData> titles;
    for (const std::string& item : items) {
        if (std::optional<TitleCountData> title = kavro::workflow::SplitTitleCount(item)) {
            titles.push_back(std::move(*title));
        }
    }
    return titles;
}

void ShowPreviewTitles(CTitleScreens screens, const kavro::protocol::CWorkReply& reply) {
    kavro::workflow::CReplyTail tail;
    tail.connectLog = "QueryPreviewDataTitle (Connect error)";
    tail.failedText = kavro::workflow::FailedText("(프리뷰 데이터 제목 불러오기 실패)");
    tail.refusedLog = "QueryPreviewDataTitle error (%s)";
    if (kavro::workflow::JudgeReply(screens, reply, tail) ==
        kavro::workflow::ReplyVerdict::kAccepted) {
        screens.Get<kavro::ui::CListsView>().ShowPreviewTitles(CollectTitles(reply.vtItems));
    }
}

void ShowCompletedTitles(CTitleScreens screens, const kavro::protocol::CWorkReply& reply) {
    kavro::workflow::CReplyTail tail;
    tail.connectLog = "CallCompleted (Connect error)";
    tail.failedText = kavro::workflow::FailedText("(통화완료 데이터 제목 불러오기 실패)");
    tail.refusedLog = "CallCompleted error(%s)";
    if (kavro::workflow::JudgeReply(screens, reply, tail) ==
        kavro::workflow::ReplyVerdict::kAccepted) {
        screens.Get<kavro::ui::CListsView>().ShowCompletedTitles(CollectTitles(reply.vtItems));
    }
}

// The reply goes to the UI thread (parked while in the background) to be judged and shown.
template <typename Show>
void ShowTitleReply(const kavro::ui::CSceneHandle& target, kavro::protocol::CWorkReply reply,
                    Show show) {
    kavro::workflow::ShowOnUiThread<CTitleScreens>(
        target, g_pScrollFunction,
        [reply = std::move(reply), show](CTitleScreens s) { show(s, reply); });
}

}  // namespace

namespace kavro::workflow {

void QueryPreviewDataTitle() {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("preview titles", [target] {
        AddLog("QueryPreviewDataTitle");
        ShowTitleReply(target, ExchangeWork(kavro::protocol::CPreviewTitlesRequest{}),
                       &ShowPreviewTitles);
    });
}

void QueryCallCompletedTitle(const std::string& from, const std::string& to) {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("completed-call titles", [target, from, to] {
        ShowTitleReply(target, ExchangeWork(kavro::protocol::CCompletedTitlesRequest{from, to}),
                       &ShowCompletedTitles);
    });
}

}  // namespace kavro::workflow
