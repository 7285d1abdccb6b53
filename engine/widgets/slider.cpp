/*
 * The finger's position becomes a percent, and the changes are reported to two listeners: the
 * slider's own event listener and the touch listener inherited from Widget. On landing, the base
 * class reports first, then kSlideBallDown, then a percent change if there is one. While the
 * finger moves, the percent is set before the base reports, so a touch listener already reads the
 * new value. Only touches report percent changes; SetPercent stays silent.
 */
#include "engine/widgets/slider.h"

#include <algorithm>
#include <cmath>

namespace kavro::engine {

Slider::Slider() {
    SetTouchEnabled(true);
}

Slider* Slider::Create(const std::string& bar, const std::string& ball) {
    Slider* slider = CreateAutoreleased<Slider>();
    if (slider != nullptr) {
        // Set directly rather than through SetPicture, so the initial pictures don't count as
        // picture writes.
        slider->m_strBar = bar;
        slider->m_strBall = ball;
    }
    return slider;
}

void Slider::SetPercent(int percent) {
    m_nPercent = std::clamp(percent, 0, 100);
}

// Shared by the three loaders; slot is the member that holds the picture's name. Loading the name
// already held returns before the count.
void Slider::SetPicture(std::string& slot, const std::string& picture) {
    if (slot == picture) {
        return;
    }
    slot = picture;
    detail::CountPictureWrite(MutableWriteCounts());
}

void Slider::LoadBarTexture(const std::string& picture) {
    SetPicture(m_strBar, picture);
}

void Slider::LoadProgressBarTexture(const std::string& picture) {
    SetPicture(m_strProgress, picture);
}

void Slider::LoadSlidBallTexture(const std::string& picture) {
    SetPicture(m_strBall, picture);
}

void Slider::SetPercentFromTouch(const Vec2& worldPoint) {
    const float width = GetContentSize().width;
    // A slider without width has no bar to measure along, and the division below needs a positive
    // width.
    if (width <= 0.0f) {
        return;
    }
    const Vec2 local = ConvertToNodeSpace(worldPoint);
    // Clamping comes before rounding, so a finger beyond either end gives exactly 0 or 100. On a
    // bar 300 wide, x = 100 gives 33, x = 200 gives 67 and x = -20 gives 0.
    const int percent =
        static_cast<int>(std::lround(std::clamp(local.x / width, 0.0f, 1.0f) * 100.0f));
    // Moves too small to change the whole percent are not reported.
    if (percent != m_nPercent) {
        m_nPercent = percent;
        NotifyEvent(EventType::kPercentChanged);
    }
}

void Slider::NotifyEvent(EventType type) {
    if (m_eventListener) {
        // The listener may release the slider or replace itself, so both the slider and a copy of
        // the listener are held for the call.
        Retain();
        EventListener listener = m_eventListener;
        listener(this, type);
        Release();
    }
}

bool Slider::OnTouchBegan(const Touch& touch) {
    Widget::OnTouchBegan(touch);
    NotifyEvent(EventType::kSlideBallDown);
    SetPercentFromTouch(touch.location);
    return true;
}

void Slider::OnTouchMoved(const Touch& touch) {
    SetPercentFromTouch(touch.location);
    Widget::OnTouchMoved(touch);
}

void Slider::OnTouchEnded(const Touch& /*touch*/) {
    // Released anywhere: the value the finger left is the value set.
    SetHighlighted(false);
    // Held across both reports: a listener that drops the slider on kSlideBallUp would otherwise
    // leave NotifyTouch running on a destroyed object. The base handler is not called, so neither
    // its hit test nor OnClicked runs.
    Retain();
    NotifyEvent(EventType::kSlideBallUp);
    NotifyTouch(TouchEventType::kEnded);
    Release();
}

void Slider::OnTouchCancelled(const Touch& touch) {
    NotifyEvent(EventType::kSlideBallCancel);
    Widget::OnTouchCancelled(touch);
}

}  // namespace kavro::engine
