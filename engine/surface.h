// The drawing surface: its attributes, its frame size in pixels and the design resolution that
// the scenes are laid out in.
//
// With the show-all policy the whole design area is scaled uniformly to fit the frame and
// centred; the rest of the frame is letterbox. No window is opened here (the desktop renderer
// does that); the surface keeps the numbers and maps frame pixels to design coordinates.
#pragma once

#include <string>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace kavro::engine {

// Requested before the surface exists (Application::initGLContextAttrs).
struct SurfaceAttributes {
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 24;
    int stencil = 8;
    int multisamplingCount = 0;

    bool operator==(const SurfaceAttributes&) const = default;
};

enum class ResolutionPolicy {
    kShowAll,  // whole design area visible, letterboxed as needed
};

class Surface : public Ref {
  public:
    static void SetAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes GetAttributes();

    // A surface whose frame is `frameSize` pixels; the design resolution starts equal to it.
    static Surface* Create(const std::string& name, const Size& frameSize = Size(720, 1280));
    Surface(const std::string& name, const Size& frameSize);
    bool init() { return true; }

    const std::string& GetName() const { return m_strName; }
    void SetFrameSize(const Size& frameSize);
    const Size& GetFrameSize() const { return m_frameSize; }
    void SetDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& GetDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy GetResolutionPolicy() const { return m_policy; }

    // Design units to pixels.
    float GetScale() const { return m_fScale; }
    // Where the design area lies in the frame, in pixels from the frame's bottom-left corner.
    const Rect& GetViewport() const { return m_viewport; }
    // A frame pixel (origin top-left, y down, as windows report them) in design coordinates;
    // points on the letterbox map outside 0..width / 0..height.
    Vec2 ConvertFramePointToDesign(const Vec2& framePixel) const;

  private:
    void UpdateViewport();

    std::string m_strName;
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::kShowAll;
    float m_fScale = 1.0f;
    Rect m_viewport;
};

}  // namespace kavro::engine
