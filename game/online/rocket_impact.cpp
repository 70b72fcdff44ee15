/*
 * Sets a rocket up for flight and carries out its single hit. At the start a copy owned by another
 * client becomes kinematic, since its owner's stream moves it, and every copy learns to ignore its
 * shooter's car. The first collision then shows the burst, hides the mesh and pushes the body that
 * was struck.
 */
#include "game/online/rocket_impact.h"

#include "game/online/get_car_controller_netlyn.h"
#include "platform/network/network_view.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace game {

void RocketImpact::onStart() {
    auto* view = object().getComponent<network::NetworkView>();
    if (view && !view->isMine())
        if (auto* body = object().getComponent<engine::Rigidbody>()) body->isKinematic = true;
    passThroughShooter();
}

// Launched from inside its shooter's car, and slower than a car at full speed: it passes
// through that car on every copy, so it never throws the one who fired it.
void RocketImpact::passThroughShooter() {
    auto* view = object().getComponent<network::NetworkView>();
    auto* body = object().getComponent<engine::Rigidbody>();
    if (!view || !body) return;
    for (auto* car : world().findComponents<GetCarControllerNetlyn>()) {
        auto* carView = car->object().getComponent<network::NetworkView>();
        // The shooter is found by creator: the car and the rocket were made by the same player.
        // Cars that are room objects are passed over.
        if (!carView || carView->roomObject || carView->creator != view->creator) continue;
        body->ignoreCollisionsWith(engine::findAttachedRigidbody(car->object()));
        return;
    }
}

void RocketImpact::onCollisionEnter(const engine::Collision& collision) {
    // One rocket pushes once, even if it touches several colliders or bounces.
    if (hit) return;
    hit = true;
    if (auto* effect = object().getComponentInChildren<engine::ParticleEffect>(true)) {
        effect->object().setPosition(collision.point);
        effect->emit(burstParticles);
    }
    if (auto* renderer = object().getComponent<engine::MeshRenderer>()) renderer->setEnabled(false);
    engine::Rigidbody* target = collision.collider ? collision.collider->attachedRigidbody() : nullptr;
    if (!target || target->isKinematic) return;
    auto* rocket = object().getComponent<engine::Rigidbody>();
    engine::Vec3 direction = rocket ? rocket->velocity() : object().forward();
    // Normalising a zero vector would give NaN, so a rocket that has almost stopped pushes along
    // its nose instead.
    if (glm::length(direction) < 1e-3f) direction = object().forward();
    // The direction has length 1, so the impulse equals push: 60000 N*s through the centre of a
    // 1500 kg body adds 40 m/s.
    target->addForceAtPosition(glm::normalize(direction) * push, collision.point, engine::ForceMode::Impulse);
}

void RocketImpact::bind(engine::TypeBuilder<RocketImpact>& t) {
    t.field("push", &RocketImpact::push).field("burstParticles", &RocketImpact::burstParticles).field("hit", &RocketImpact::hit);
}

} // namespace game
