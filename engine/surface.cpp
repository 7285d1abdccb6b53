/*
 * Keeps the uniform scale and the centred viewport in step with the frame and design sizes. The
 * constructor and both size setters store their input and then call UpdateViewport, so
 * ConvertFramePointToDesign works from matching values. The requested attributes are one value for
 * the whole process, apart from any surface.
 */
#include "engine/surface.h"

#include <algorithm>

namespace kavro::engine {

namespace {
SurfaceAttributes g_attributes;  // UI thread
}  // namespace

void Surface::SetAttributes(const SurfaceAttributes& attributes) {
    g_attributes = attributes;
}

SurfaceAttributes Surface::GetAttributes() {
    return g_attributes;
}

Surface* Surface::Create(const std::string& name, const Size& frameSize) {
    return CreateAutoreleased<Surface>(name, frameSize);
}

Surface::Surface(const std::string& name, const Size& frameSize)
    : m_strName(name), m_frameSize(frameSize), m_designSize(frameSize) {
    UpdateViewport();
}

void Surface::SetFrameSize(const Size& frameSize) {
    m_frameSize = frameSize;
    UpdateViewport();
}

void Surface::SetDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    m_designSize = Size(width, height);
    m_policy = policy;
    UpdateViewport();
}

void Surface::UpdateViewport() {
    // A zero frame side would give scale 0, which ConvertFramePointToDesign divides by; scale 1
    // keeps it usable.
    if (m_designSize.width <= 0 || m_designSize.height <= 0 || m_frameSize.width <= 0 ||
        m_frameSize.height <= 0) {
        m_fScale = 1.0f;
        m_viewport = Rect(0, 0, m_frameSize.width, m_frameSize.height);
        return;
    }
    // Show all: the smaller of the two ratios, so both sides fit; centred.
    m_fScale =
        std::min(m_frameSize.width / m_designSize.width, m_frameSize.height / m_designSize.height);
    // Frame 1080x1920 with design 720x1440: ratios 1.5 and 1.333, so w is 960, h is 1920 and the
    // viewport starts at x 60.
    const float w = m_designSize.width * m_fScale;
    const float h = m_designSize.height * m_fScale;
    m_viewport = Rect((m_frameSize.width - w) * 0.5f, (m_frameSize.height - h) * 0.5f, w, h);
}

Vec2 Surface::ConvertFramePointToDesign(const Vec2& framePixel) const {
    // With those sizes pixel (60, 1920) maps to (0, 0), and (0, 0) to (-45, 1440).
    const float fromBottom = m_frameSize.height - framePixel.y;
    return Vec2((framePixel.x - m_viewport.origin.x) / m_fScale,
                (fromBottom - m_viewport.origin.y) / m_fScale);
}

}  // namespace kavro::engine
