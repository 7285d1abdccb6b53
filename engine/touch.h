// One finger on the screen, in design coordinates.
#pragma once

#include "engine/geometry.h"

namespace kavro::engine {

enum class TouchPhase { kBegan, kMoved, kEnded, kCancelled };

struct Touch {
    int id = 0;
    Vec2 startLocation;
    Vec2 previousLocation;
    Vec2 location;

    Vec2 GetDelta() const { return location - previousLocation; }
};

}  // namespace kavro::engine
