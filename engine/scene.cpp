#include "engine/scene.h"

#include "engine/director.h"

namespace kavro::engine {

Scene* Scene::Create() {
    return CreateAutoreleased<Scene>();
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    SetContentSize(Director::Instance().GetVisibleSize());
    SetAnchorPoint(Vec2(0.5f, 0.5f));
    // The scene's own box is the design area with its origin at the bottom-left corner.
    const Size size = GetContentSize();
    SetPosition(size.width * 0.5f, size.height * 0.5f);
    return true;
}

}  // namespace kavro::engine
