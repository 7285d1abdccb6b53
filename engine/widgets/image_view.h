// A picture stretched to its content size, optionally as 9-slice with cap insets.
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class ImageView : public Widget {
  public:
    explicit ImageView(const std::string& picture = "") : m_strPicture(picture) {}
    static ImageView* Create(const std::string& picture = "");

    // Counted as a picture write when the picture changes.
    void LoadTexture(const std::string& picture);
    // The picture file shown now.
    const std::string& GetTexturePath() const { return m_strPicture; }

    void SetScale9Enabled(bool enabled) { m_bScale9 = enabled; }
    bool IsScale9Enabled() const { return m_bScale9; }
    void SetCapInsets(const Insets& insets) { m_capInsets = insets; }
    const Insets& GetCapInsets() const { return m_capInsets; }

  private:
    std::string m_strPicture;
    bool m_bScale9 = false;
    Insets m_capInsets;
};

}  // namespace kavro::engine
