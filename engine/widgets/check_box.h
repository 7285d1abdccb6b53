// A check box: a background picture and a cross picture shown while selected.
//
// A tap reports kEnded to the touch listener first and only then flips the state and reports
// kSelected / kUnselected to the event listener: a touch handler reading IsSelected() sees the
// state from before the tap. SetSelected from code reports nothing. Touch-enabled from the start.
#pragma once

#include <functional>
#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class CheckBox : public Widget {
  public:
    enum class EventType { kSelected, kUnselected };
    using EventListener = std::function<void(Ref* sender, EventType type)>;

    CheckBox();
    static CheckBox* Create(const std::string& background = "", const std::string& cross = "");

    // Counted as a picture write when the state changes (the cross appears or goes).
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void SetEventListener(EventListener listener) { m_eventListener = std::move(listener); }

    // Each picture that changes counts as one picture write.
    void LoadTextures(const std::string& background, const std::string& cross);
    const std::string& GetBackgroundPicture() const { return m_strBackground; }
    const std::string& GetCrossPicture() const { return m_strCross; }

  protected:
    void OnClicked() override;

  private:
    bool m_bSelected = false;
    std::string m_strBackground;
    std::string m_strCross;
    EventListener m_eventListener;
};

}  // namespace kavro::engine
