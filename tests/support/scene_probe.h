// The tests' look at the main scene's own operations: the commands, the refresh and the drawing
// that the scene keeps private (the workflows reach the screens through the views). Only tests
// include this.
#pragma once

#include <string>
#include <vector>

#include "ui/kavro_mobile.h"

namespace kavro::ui {

class CSceneProbe {
  public:
    using Ref = kavro::engine::Ref;
    using Widget = kavro::engine::Widget;
    using Slider = kavro::engine::Slider;

    // A control's touch as the touch dispatch delivers it.
    static void touchEvent(kavro_mobile& s, Ref* sender, Widget::TouchEventType type) {
        s.touchEvent(sender, type);
    }
    static void sliderEvent(kavro_mobile& s, Ref* sender, Slider::EventType type) {
        s.sliderEvent(sender, type);
    }
    // One run of the status refresh.
    static void UpdateUITimer(kavro_mobile& s, float delta) { s.UpdateUITimer(delta); }
    static void SetTouchScreen(kavro_mobile& s, bool bBlock, Widget* widget) {
        s.SetTouchScreen(bBlock, widget);
    }
    static void SetRecordUIAction(kavro_mobile& s, bool bShow) { s.SetRecordUIAction(bShow); }
    static void SetListPopup(kavro_mobile& s, bool bUse, int nWidth) {
        s.SetListPopup(bUse, nWidth);
    }
    static void SetPopupExitAndLogout(kavro_mobile& s, int nExit) {
        s.SetPopupExitAndLogout(nExit);
    }
    static void OpenOptionPopup(kavro_mobile& s) { s.OpenOptionPopup(); }
    static void OpenInOptionPopup(kavro_mobile& s, bool bOpen) { s.OpenInOptionPopup(bOpen); }
    static void ClearLoginScreen(kavro_mobile& s) { s.ClearLoginScreen(); }
    static void SetListDataHeader(kavro_mobile& s) { s.SetListDataHeader(); }
    static void AddPreviewList(kavro_mobile& s) { s.AddPreviewList(); }
    static void AddCallCompletedList(kavro_mobile& s) { s.AddCallCompletedList(); }
    static void InformationQueryRemoveAllChildren(kavro_mobile& s) {
        s.InformationQueryRemoveAllChildren();
    }
    static std::string GetCountValue(const kavro_mobile& s, size_t i) { return s.GetCountValue(i); }
    static void SetCountValue(kavro_mobile& s, size_t i, const std::string& text) {
        s.SetCountValue(i, text);
    }
    static size_t CountRows(const kavro_mobile& s) { return s.CountRows(); }
    static std::vector<std::string> GetConsultResults(const kavro_mobile& s) {
        return s.GetConsultResults();
    }
    // The session flag (the process-wide one of ui/session_flag.h).
    static CWatchedAtomic<bool>& LoggedIn(kavro_mobile& s) { return s.m_bLoggedIn; }
};

}  // namespace kavro::ui
