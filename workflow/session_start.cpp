// After the login: the consult codes, then the statistics, then the session's background work.
//
// Each step runs its exchange on a worker of the task runner, and its completion
// on the UI thread. Only when the statistics have arrived does the session start its background
// work, in this order: the recording sweep (when the server enables recording uploads), the
// result-count poll, the 0.1-second screen refresh, and the host's phone-state events.
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "protocol/work_exchange.h"
#include "ui/session_flag.h"
#include "workflow/call_controller.h"
#include "workflow/session_steps.h"
#include "workflow/ui_steps.h"
#include "workflow/workflow_seams.h"

using kavro::protocol::CWorkReply;

namespace kavro::workflow {

using kavro::ui::CSessionScreens;

namespace {

constexpr const char* kStatisticsFailed =
    "통계를 불러오지 못했습니다.\n일시적일 수 있습니다.\n지속적으로 문제가 발생하면\n관리자에게 "
    "문의 하세요.";
constexpr const char* kConsultNotFound =
    "상담 결과를 가져올 수 없습니다.\n관리자에게 문의해서 아래 내용을 확인하세요.\nKAVRO매니져 "
    "로그인 후 다음과 같이\n작업을 해 주세요.\n메뉴 -> 프리뷰 관리 -> 상담코드 관리 -> 조회\n조회 "
    "값이 없으면 코드를 개별 등록해 주세요.\n프로그램은 로그아웃 됩니다.";
constexpr const char* kConsultFailed =
    "데이터 베이스 조회 오류\n잠시 후 다시 시도해 주시거나\n관리자에게 문의해서 아래 내용을 "
    "확인하세요.\nKAVRO매니져 로그인 후 다음과 같이\n작업을 해 주세요.\n메뉴 -> 프리뷰 관리 -> "
    "상담코드 관리 -> 조회\n조회 값이 없으면 코드를 개별 등록해 주세요.\n프로그램은 로그아웃 "
    "됩니다.";

bool HasDigit(const std::string& text) {
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

void StartSessionWork(CSessionScreens screens) {
    const auto seams = WorkflowSeams().Get();
    // Marked first: the result-count poll ends as soon as it finds the session closed.
    kavro::ui::SessionOpenFlag() = true;
    if (g_strUseRecord.Get() == "1") {
        g_bStorageThread = true;
        if (!kavro::foundation::CallIfSet(seams->StartRecordingSweep)) {
            AddLog("Login: no recording sweep in this build");
        }
    }
    if (!kavro::foundation::CallIfSet(seams->StartResultCountPoll)) {
        AddLog("Login: no result-count poll in this build");
    }
    screens.Get<kavro::ui::CSessionView>().StartUITimer();
    if (CCallController* calls = CallController()) {
        calls->SessionStarted();
    }
    kavro::foundation::CallIfSet(seams->RegisterPhoneState, true);
    AddLog("Login");
    kavro::foundation::CallIfSet(seams->ResetDiskCheck);
}

void CompleteStatistics(CSessionScreens screens, const CWorkReply& reply) {
    if (reply.strResult != "0000") {
        AddLog("STATISTICS is not called (%s)", reply.strResult.c_str());
        screens.Get<kavro::ui::CMessageView>().ShowMessage(kStatisticsFailed,
                                                           {kavro::ui::OK_CLOSE});
        return;
    }
    // Entry 0 of the count rows is the result count of the poll; the statistics follow it.
    for (size_t i = 0; i < reply.vtItems.size(); ++i) {
        if (HasDigit(reply.vtItems[i])) {
            screens.Get<kavro::ui::CSessionView>().ShowStatistic(i + 1, reply.vtItems[i]);
        }
    }
    StartSessionWork(screens);
}

void RunStatisticsWorker(const kavro::ui::CSceneHandle& target) {
    CWorkReply reply = ExchangeWork(kavro::protocol::CStatisticsRequest{});
    if (!reply.bExchanged) {
        AddLog("STATISTICS is not called (Connect error)");
        OnUiThread<CSessionScreens>(target, [](CSessionScreens s) {
            s.Get<kavro::ui::CMessageView>().ShowMessage(kStatisticsFailed, {kavro::ui::OK_CLOSE});
        });
        return;
    }
    OnUiThread<CSessionScreens>(
        target, [reply = std::move(reply)](CSessionScreens s) { CompleteStatistics(s, reply); });
}

void CompleteConsult(CSessionScreens screens, const CWorkReply& reply) {
    kavro::ui::CLoginView& login = screens;
    kavro::ui::CResultView& results = screens;
    if (reply.strResult != "0000") {
        AddLog("Couldn't consult result data.");
        // Closing the box (OK action 3, as CallbackMsg sets it) completes a logout.
        login.ChooseLogout();
        screens.Get<kavro::ui::CMessageView>().CallbackMsg(
            reply.strResult == "9907" ? kConsultNotFound : kConsultFailed);
        return;
    }
    login.ForgetRelogin();
    std::vector<std::string> consults;
    for (const std::string& value : reply.vtItems) {
        if (!value.empty()) {
            consults.push_back(value);
        }
    }
    results.SetConsultResults(std::move(consults));
    results.SetResultField(0, "1.통화성공");
    results.SetConsultResultList(true);
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("statistics", [target] { RunStatisticsWorker(target); });
}

void RunConsultWorker(const kavro::ui::CSceneHandle& target) {
    CWorkReply reply = ExchangeWork(kavro::protocol::CConsultCodesRequest{});
    if (!reply.bExchanged) {
        AddLog("CONSULT is not called (Connect error)");
        OnUiThread<CSessionScreens>(target, [](CSessionScreens s) {
            s.Get<kavro::ui::CLoginView>().ChooseLogout();
            s.Get<kavro::ui::CMessageView>().CallbackMsg(
                "(상담 결과 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                "주세요.\n프로그램은 "
                "로그아웃 됩니다.");
        });
        return;
    }
    OnUiThread<CSessionScreens>(
        target, [reply = std::move(reply)](CSessionScreens s) { CompleteConsult(s, reply); });
}

}  // namespace

void StartConsultStep() {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("consult codes", [target] { RunConsultWorker(target); });
}

}  // namespace kavro::workflow
