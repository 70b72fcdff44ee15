/*
 * Answers ownership and creation questions through the world's NetworkSeam service, with local
 * fallbacks.
 */
#include "game/dressing/network_seam.h"

namespace game {

bool isLocalPlayers(engine::World& world, const engine::SceneObject& object) {
    const NetworkSeam& seam = world.service<NetworkSeam>();
    // An unset std::function throws when called, so it is tested first; with none set the answer
    // is true.
    return !seam.isMine || seam.isMine(object);
}

engine::SceneObject* instantiateAsLocalPlayer(engine::World& world, const std::string& templateName,
                                              const engine::Vec3& position, const engine::Quat& rotation) {
    const NetworkSeam& seam = world.service<NetworkSeam>();
    if (seam.instantiate) return seam.instantiate(templateName, position, rotation);
    return world.instantiate(templateName, position, rotation);
}

} // namespace game
