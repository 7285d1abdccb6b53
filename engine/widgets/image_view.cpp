/*
 * Stores the picture path and counts a picture write only when LoadTexture is given a different
 * path.
 */
#include "engine/widgets/image_view.h"

namespace kavro::engine {

ImageView* ImageView::Create(const std::string& picture) {
    return CreateAutoreleased<ImageView>(picture);
}

void ImageView::LoadTexture(const std::string& picture) {
    if (picture == m_strPicture) {
        return;
    }
    m_strPicture = picture;
    detail::CountPictureWrite(MutableWriteCounts());
}

}  // namespace kavro::engine
