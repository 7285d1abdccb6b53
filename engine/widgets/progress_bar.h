// A progress bar: a picture filled from one side to `percent` (0 to 100).
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class ProgressBar : public Widget {
  public:
    enum class Direction { kLeft, kRight };  // the side the fill grows from

    static ProgressBar* Create(const std::string& picture = "", float percent = 0.0f);

    // Counted as a picture write when the picture changes.
    void LoadTexture(const std::string& picture);
    const std::string& GetTexturePath() const { return m_strPicture; }
    // Clamped to 0..100.
    void SetPercent(float percent);
    float GetPercent() const { return m_fPercent; }
    void SetDirection(Direction direction) { m_direction = direction; }
    Direction GetDirection() const { return m_direction; }
    void SetScale9Enabled(bool enabled) { m_bScale9 = enabled; }
    bool IsScale9Enabled() const { return m_bScale9; }
    void SetCapInsets(const Insets& insets) { m_capInsets = insets; }
    const Insets& GetCapInsets() const { return m_capInsets; }

  private:
    std::string m_strPicture;
    float m_fPercent = 0.0f;
    Direction m_direction = Direction::kLeft;
    bool m_bScale9 = false;
    Insets m_capInsets;
};

}  // namespace kavro::engine
