// A horizontal slider with a whole-number percent 0 to 100.
//
// The finger sets the percent from its x position along the bar, on landing and while it
// moves; each change is reported as kPercentChanged. Landing reports kSlideBallDown, lifting
// kSlideBallUp and a cancel kSlideBallCancel. The touch listener hears the usual phases, and a
// lift counts as kEnded wherever the finger is (releasing the slider off its bar still sets
// the value). Touch-enabled from the start.
#pragma once

#include <functional>
#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class Slider : public Widget {
  public:
    enum class EventType { kPercentChanged, kSlideBallDown, kSlideBallUp, kSlideBallCancel };
    using EventListener = std::function<void(Ref* sender, EventType type)>;

    Slider();
    static Slider* Create(const std::string& bar = "", const std::string& ball = "");

    // Clamped to 0..100; reports nothing.
    void SetPercent(int percent);
    int GetPercent() const { return m_nPercent; }
    void SetEventListener(EventListener listener) { m_eventListener = std::move(listener); }

    // Each picture that changes counts as one picture write.
    void LoadBarTexture(const std::string& picture);
    void LoadProgressBarTexture(const std::string& picture);
    void LoadSlidBallTexture(const std::string& picture);
    const std::string& GetBarPicture() const { return m_strBar; }
    const std::string& GetProgressBarPicture() const { return m_strProgress; }
    const std::string& GetBallPicture() const { return m_strBall; }

    bool OnTouchBegan(const Touch& touch) override;
    void OnTouchMoved(const Touch& touch) override;
    void OnTouchEnded(const Touch& touch) override;
    void OnTouchCancelled(const Touch& touch) override;

  private:
    void SetPercentFromTouch(const Vec2& worldPoint);
    void NotifyEvent(EventType type);
    void SetPicture(std::string& slot, const std::string& picture);

    int m_nPercent = 0;
    std::string m_strBar;
    std::string m_strProgress;
    std::string m_strBall;
    EventListener m_eventListener;
};

}  // namespace kavro::engine
