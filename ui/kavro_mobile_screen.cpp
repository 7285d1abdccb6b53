// Screen resets (call screen, login form, form dates), the record counter and its animation,
// and the touch block.
#include "engine/action.h"
#include "engine/settings_store.h"
#include "engine/thread_check.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/status_signal.h"
#include "ui/deferred_actions.h"
#include "ui/kavro_mobile.h"

using namespace kavro::engine;

// Writes only on a change, which spares the widget a needless update when a periodic caller passes
// the same value.
void kavro_mobile::SetVisibleIfDiffers(Node* node, bool visible) {
    if (node->IsVisible() != visible) {
        node->SetVisible(visible);
    }
}

void kavro_mobile::SetTextIfDiffers(Text* label, const std::string& text) {
    if (label->GetText() != text) {
        label->SetText(text);
    }
}

void kavro_mobile::SetTextIfDiffers(EditBox* box, const std::string& text) {
    if (box->GetText() != text) {
        box->SetText(text);
    }
}

// Resets the five result values: call result, consult result, date, hour and minute, in that index
// order. The models are written in either state, the widgets only in the foreground. After a
// background reset, UpdateUITimer copies the models into the fields at a later tick.
void kavro_mobile::ResetResultFields() {
    const bool background = g_bBackground.load();
    const std::string values[5] = {"1.통화성공", "", CMyTime().GetDateFmtYMD("-"), "00시", "00분"};
    // The call result must be in the model first, because the consult result is chosen to fit it.
    SetResultValue(0, values[0]);
    // The consult result is the first one that fits the call result; only its model is set,
    // its label follows at the next refresh.
    SetConsultResultList(true);
    for (size_t i = 2; i < 5; ++i) {
        SetResultValue(i, values[i]);
    }
    if (background) {
        return;
    }
    // values[1] is only a placeholder. Writing it here would blank the consult field until the
    // refresh.
    for (size_t i = 0; i < 5 && i < m_vtResultField.size(); ++i) {
        if (i != 1) {
            m_vtResultField[i]->SetText(values[i]);
        }
    }
}

void kavro_mobile::EmptyCallHistoryAndTitles() {
    m_pLobbyScroll->RemoveAllChildren();
    const Size& inner = m_pLobbyScroll->GetInnerContainerSize();
    const float viewHeight = m_pLobbyScroll->GetContentSize().height;
    // Without its rows the container needs no more than the view height; its width stays as it
    // was.
    if (inner.height != viewHeight) {
        m_pLobbyScroll->SetInnerContainerSize(Size(inner.width, viewHeight));
    }
    // ScrollEvent shifts the titles along with the list, so they have to return to the left edge
    // with it.
    if (m_pLobbyTitleNode->GetPositionX() != 0.0f) {
        m_pLobbyTitleNode->SetPositionX(0.0f);
    }
}

void kavro_mobile::ClearScreen(bool bAll) {
    KAVRO_CHECK_UI_THREAD();
    const bool background = g_bBackground.load();
    AddLog("ClearScreen start g_bBackground(%d) bAll(%d)", background ? 1 : 0, bAll ? 1 : 0);

    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        for (std::string& text : m_vtCallInfoText) {
            text.clear();
        }
    }
    NotifyStatusChanged();  // in the background the refresh shows it on the return
    if (!background) {
        for (EditBox* box : m_vtCallInfoEdit) {
            box->SetText("");
        }
    }
    // The emptied panel names no customer: a number typed or shown next (an inbound caller) is
    // registered as a new customer or under the row the agent picks, never under the key of
    // the customer shown before.
    SetSelectKey(std::string());

    ResetResultFields();

    if (bAll) {
        const size_t rows = m_vtCountText.size();
        for (size_t i = 0; i < rows; ++i) {
            const std::string value = i + 1 == rows ? "00:00:00" : "0";
            SetCountValue(i, value);
            if (!background) {
                m_vtCountText[i]->SetText(value);
            }
        }
    }

    // The call history is emptied after the current work, or on the return to the foreground.
    DeferredAction empty = [] {
        if (g_pKavroMobile != nullptr) {
            g_pKavroMobile->EmptyCallHistoryAndTitles();
        }
    };
    if (!kavro::ui::ParkIfBackground(g_pClearScreenFunction, empty)) {
        PerformInUiThread(std::move(empty));
    }
    AddLog("ClearScreen end g_bBackground(%d)", background ? 1 : 0);
}

// Resets the result fields alone; customer texts, counters and call history stay.
void kavro_mobile::ClearScreenAuto() {
    AddLog("ClearScreenAuto start g_bBackground(%d)", g_bBackground.load() ? 1 : 0);
    ResetResultFields();
    AddLog("ClearScreenAuto end g_bBackground(%d)", g_bBackground.load() ? 1 : 0);
}

void kavro_mobile::ClearLoginScreen() {
    KAVRO_CHECK_UI_THREAD();
    const SettingsStore& store = SettingsStore::Instance();
    for (size_t i = 0; i < m_vtLoginEdit.size(); ++i) {
        EditBox* box = m_vtLoginEdit[i];
        // An empty box is tilted before its stored value is put in.
        const float skew = box->GetText().empty() ? 10.0f : 0.0f;
        if (box->GetRotationSkewX() != skew) {
            box->SetRotationSkewX(skew);
        }
        const std::string& key = i < m_vtLoginKey.size() ? m_vtLoginKey[i] : std::string();
        box->SetText(key.empty() ? std::string() : store.GetStringForKey(key, ""));
    }
}

void kavro_mobile::ClearCallAgainScreen() {
    const std::string today = CMyTime().GetDateSeqYMD();
    for (size_t i = 0; i < m_vtCallAgainEdit.size(); ++i) {
        // The first two boxes hold dates and start at today; the rest are emptied.
        m_vtCallAgainEdit[i]->SetText(i < 2 ? today : std::string());
    }
}

void kavro_mobile::ClearCallCompletedScreen() {
    const std::string today = CMyTime().GetDateSeqYMD();
    for (EditBox* box : m_vtCompletedDateEdit) {
        box->SetText(today);
    }
}

void kavro_mobile::EnableRecordUI(bool bEnable) {
    KAVRO_CHECK_UI_THREAD();
    SetVisibleIfDiffers(m_pImgRecord, false);
    if (!bEnable) {
        m_pImgRecord->StopAllActions();
    }
    SetVisibleIfDiffers(m_pTxtRecordTitle, bEnable);
    SetVisibleIfDiffers(m_pTxtRecord, bEnable);
}

void kavro_mobile::SetRecordUIAction(bool bShow) {
    if (!bShow) {
        m_pImgRecord->StopAllActions();
        SetVisibleIfDiffers(m_pImgRecord, false);
        return;
    }
    SetVisibleIfDiffers(m_pImgRecord, true);
    // The refresh stops it again at once when no record file remains.
    NotifyStatusChanged();
    if (m_pImgRecord->GetNumberOfRunningActions() > 0) {
        return;
    }
    ImageView* image = m_pImgRecord;
    image->LoadTexture("Textures/Img_Sending_0.png");
    auto frame = [image](const char* picture) {
        return CallFunc::Create([image, picture] { image->LoadTexture(picture); });
    };
    image->RunAction(RepeatForever::Create(Sequence::Create({
        DelayTime::Create(1.0f),
        frame("Textures/Img_Sending_1.png"),
        DelayTime::Create(1.0f),
        frame("Textures/Img_Sending_2.png"),
        DelayTime::Create(1.0f),
        frame("Textures/Img_Sending_0.png"),
    })));
}

namespace {

// Reaches the widget and its direct children only, and gives them all the same order.
void SetZWithChildren(Node* widget, float z) {
    widget->SetGlobalZOrder(z);
    for (Node* child : widget->GetChildren()) {
        child->SetGlobalZOrder(z);
    }
}

}  // namespace

void kavro_mobile::SetTouchScreen(bool bBlock, Widget* widget) {
    KAVRO_CHECK_UI_THREAD();
    SetVisibleIfDiffers(m_NoTouchArea.pRoot, bBlock);
    if (bBlock) {
        if (widget == nullptr || widget == m_pTouchWidget) {
            return;
        }
        if (m_pTouchWidget != nullptr) {
            SetZWithChildren(m_pTouchWidget, static_cast<float>(m_nTouchZOrder));
            m_pTouchWidget->Release();
        }
        // Kept alive while lifted: a list row may be removed from its list meanwhile.
        widget->Retain();
        m_pTouchWidget = widget;
        const auto z = static_cast<int32_t>(widget->GetGlobalZOrder());
        if (z != m_nTouchZOrder) {
            m_nTouchZOrder = z;
        }
        SetZWithChildren(widget, kLiftedZ);
        return;
    }
    if (m_pTouchWidget != nullptr) {
        SetZWithChildren(m_pTouchWidget, static_cast<float>(m_nTouchZOrder));
        m_pTouchWidget->Release();
    }
    m_pTouchWidget = nullptr;
    m_nTouchZOrder = -1;
}
