#pragma once
// What the dressing scripts ask of online play, as a per-world service the networking module
// fills in. Until it does (single-player, tests), every object is the local player's and a
// networked template is created as a plain local copy, so the scripts act locally offline.
#include "platform/engine/engine.h"

#include <functional>
#include <string>

namespace game {

struct NetworkSeam {
    // Whether the networked view on `object` belongs to the local player.
    std::function<bool(const engine::SceneObject& object)> isMine;
    // Creates `templateName` as the local player's networked object.
    std::function<engine::SceneObject*(const std::string& templateName, const engine::Vec3& position,
                                       const engine::Quat& rotation)> instantiate;
};

bool isLocalPlayers(engine::World& world, const engine::SceneObject& object);
engine::SceneObject* instantiateAsLocalPlayer(engine::World& world, const std::string& templateName,
                                              const engine::Vec3& position, const engine::Quat& rotation);

} // namespace game
