/*
 * Holds a picture and a fill percentage; a changed picture is counted as a write, a changed
 * percentage is not.
 */
#include "engine/widgets/progress_bar.h"

#include <algorithm>

namespace kavro::engine {

ProgressBar* ProgressBar::Create(const std::string& picture, float percent) {
    ProgressBar* bar = CreateAutoreleased<ProgressBar>();
    if (bar != nullptr) {
        bar->m_strPicture = picture;
        // Goes through SetPercent so that the starting value is clamped as well.
        bar->SetPercent(percent);
    }
    return bar;
}

void ProgressBar::LoadTexture(const std::string& picture) {
    if (picture == m_strPicture) {
        return;
    }
    m_strPicture = picture;
    detail::CountPictureWrite(MutableWriteCounts());
}

void ProgressBar::SetPercent(float percent) {
    m_fPercent = std::clamp(percent, 0.0f, 100.0f);
}

}  // namespace kavro::engine
