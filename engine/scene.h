// A scene: the root of what the Director shows. The console has exactly one (kavro_mobile),
// which derives from Scene and overrides init, onEnterTransitionDidFinish and onExit.
#pragma once

#include "engine/node.h"

namespace kavro::engine {

class Scene : public Node {
  public:
    Scene() = default;
    static Scene* Create();

    // Sets the content size to the design resolution of the surface (0 x 0 without a surface)
    // and the anchor to the centre. Subclasses call it first and fail when it fails.
    bool init() override;
};

}  // namespace kavro::engine
