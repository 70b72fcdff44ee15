#pragma once
// An exchangeable set of pictures that a text display shows inline ("<sprite=3>" is entry 3),
// such as the avatar badge on a car.
#include "platform/engine/asset.h"

#include <memory>
#include <vector>

namespace engine {

class SpriteSet : public Asset {
public:
    using Asset::Asset;
    std::vector<std::shared_ptr<Sprite>> sprites;

    // Null for an index outside the set: the picture is simply not drawn.
    const Sprite* at(int index) const {
        return index >= 0 && size_t(index) < sprites.size() ? sprites[size_t(index)].get() : nullptr;
    }
};

} // namespace engine
