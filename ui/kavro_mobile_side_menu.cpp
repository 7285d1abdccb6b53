// The side-menu lists: opening and closing a list over the lobby, the list window with its
// page buttons, and the marker on the open side-menu item.
#include "engine/action.h"
#include "foundation/app_log.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;

namespace {

constexpr const char* kNoPreviewTitle = "데이터를 선택해 주세요.";
constexpr float kMarkerSeconds = 0.1f;

// The list kind of side-menu index 0 to 4 (preview, reservation, prospects, recall, completed
// calls); 0 for any other index.
int ListKindOfSideIndex(int index) {
    static constexpr int kKinds[] = {3, 4, 5, 6, 8};
    return index >= 0 && index < 5 ? kKinds[index] : 0;
}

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
        m_nListKind = 0;
        m_pSideItem = nullptr;
        return;
    }

    // 2. The marker slides from the open item, or appears on the item when none was open.
    if (m_nListKind.load() != 0) {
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
    m_nSideIndex = item->GetTag() - 1105;
    if (const int kind = ListKindOfSideIndex(m_nSideIndex); kind != 0) {
        m_nListKind = kind;
    }

    // 5. Its window and columns.
    m_pSideItem = item;
    EnableWindow(true);
    SetListDataHeader();

    // 6. Its first rows, or the form that asks for them.
    const kavro::ui::CSceneHooks& hooks = kavro::ui::SceneHooks();
    switch (m_nListKind.load()) {
        case 3: {
            const std::string shown = m_pPreviewTitleText->GetText();
            if (shown == kNoPreviewTitle) {
                kavro::ui::CallHook(hooks.QueryPreviewDataTitle, *this);
            } else {
                SetPreviewTitle(shown);
                m_nListKind = 3;
                kavro::ui::CallHook(hooks.QueryData, *this, shown, std::string(), std::string());
            }
            break;
        }
        case 4:
        case 5:
            kavro::ui::CallHook(hooks.QueryData, *this, std::string(), std::string(),
                                std::string("1"));
            break;
        case 6:
            SetVisibleIfDiffers(m_CallAgain.pRoot, true);
            break;
        case 8:
            if (!m_strCompletedTitle.empty()) {
                kavro::ui::CallHook(hooks.QueryData, *this, m_strCompletedTitle, std::string(),
                                    std::string("1"));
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
