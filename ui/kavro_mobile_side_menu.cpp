// The side-menu lists: opening and closing a list over the lobby, the list window with its
// page buttons, and the marker on the open side-menu item.
#include "engine/action.h"
#include "foundation/app_log.h"
#include "ui/kavro_mobile.h"
#include "ui/list_kind.h"
#include "ui/paging.h"
#include "ui/scene_hooks.h"
#include "ui/tags.h"

using namespace kavro::engine;

namespace {

constexpr const char* kNoPreviewTitle = "데이터를 선택해 주세요.";
constexpr float kMarkerSeconds = 0.1f;

}  // namespace

void kavro_mobile::MoveSelectedImage(Node* item) {
    m_pImgSelected->StopAllActions();
    m_pImgSelected->RunAction(MoveTo::Create(kMarkerSeconds, item->GetPosition()));
}

void kavro_mobile::SideAction(Node* item) {
    if (item == nullptr) {
        return;
    }
    // 1. The open item again closes its list.
    if (item == m_pSideItem) {
        AddLog("SideAction Close");
        m_pImgSelected->SetVisible(false);
        m_Lobby.pPanel->SetVisible(true);
        EnableWindow(false);
        m_nListKind = kavro::ui::kNoList;
        m_pSideItem = nullptr;
        return;
    }

    // 2. The marker slides from the open item, or appears on the item when none was open.
    if (m_nListKind.load() != kavro::ui::kNoList) {
        MoveSelectedImage(item);
    } else {
        m_pImgSelected->SetVisible(true);
        m_pImgSelected->SetPosition(item->GetPosition());
    }

    // 3. The list window of the previous item closes; the rows go.
    m_Lobby.pPanel->SetVisible(false);
    EnableWindow(false);
    m_pListDataScroll->RemoveAllChildren();
    m_pListDataScroll->SetInnerContainerSize(Size(0.0f, 0.0f));

    // 4. The list of the item.
    m_nSideIndex = item->GetTag() - kavro::ui::tag::kSideMenuFirst;
    if (const int kind = kavro::ui::ListKindOfSideIndex(m_nSideIndex); kind != kavro::ui::kNoList) {
        m_nListKind = kind;
    }

    // 5. Its window and columns.
    m_pSideItem = item;
    EnableWindow(true);
    SetListDataHeader();

    // 6. Its first rows, or the form that asks for them.
    const auto hooks = kavro::ui::SceneHooks().Get();
    switch (m_nListKind.load()) {
        case kavro::ui::kPreviewList: {
            const std::string shown = m_pPreviewTitleText->GetText();
            if (shown == kNoPreviewTitle) {
                kavro::ui::CallIfSet(hooks->QueryPreviewDataTitle);
            } else {
                SetPreviewTitle(shown);
                m_nListKind = kavro::ui::kPreviewList;
                kavro::ui::CallIfSet(hooks->QueryData, *this, shown, std::string(),
                                     std::string(kavro::ui::paging::kNone));
            }
            break;
        }
        case kavro::ui::kReservationList:
        case kavro::ui::kProspectList:
            kavro::ui::CallIfSet(hooks->QueryData, *this, std::string(), std::string(),
                                 std::string(kavro::ui::paging::kNext));
            break;
        case kavro::ui::kRecallList:
            SetVisibleIfDiffers(m_CallAgain.pRoot, true);
            break;
        case kavro::ui::kCompletedList:
            if (!m_strCompletedTitle.empty()) {
                kavro::ui::CallIfSet(hooks->QueryData, *this, m_strCompletedTitle, std::string(),
                                     std::string(kavro::ui::paging::kNext));
            } else {
                SetVisibleIfDiffers(m_CallCompleted.pRoot, true);
            }
            break;
        default:
            break;
    }
}

void kavro_mobile::EnableWindow(bool bEnable) {
    // 1. The list and its refresh and page buttons.
    m_ListData.pRoot->SetVisible(bEnable);
    for (int tag : {1121, 1122, 1120}) {
        if (auto* button = dynamic_cast<Widget*>(m_Lobby.pRoot->GetChildByTag(tag))) {
            button->SetEnabled(bEnable);
            button->SetVisible(bEnable);
        }
    }
    // 2. The side screens belong to an open item.
    if (m_pSideItem == nullptr) {
        return;
    }
    // 3. The side screens of the open item.
    switch (m_nSideIndex) {
        case 0:
            m_PreviewData.pRoot->SetVisible(bEnable);
            if (!bEnable && m_SelectPreviewData.pRoot->IsVisible()) {
                m_SelectPreviewData.pRoot->SetVisible(false);
                m_pSelectPreviewList->RemoveAllItems();
            }
            break;
        case 3:
            if (!bEnable && m_CallAgain.pRoot->IsVisible()) {
                m_CallAgain.pRoot->SetVisible(false);
            }
            break;
        case 4:
            if (!bEnable && m_CallCompleted.pRoot->IsVisible()) {
                m_CallCompleted.pRoot->SetVisible(false);
            }
            m_pCallCompletedList->RemoveAllItems();
            break;
        default:
            break;
    }
}
