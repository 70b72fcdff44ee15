/*
 * Sends the object's position and rotation when the stream is writing; otherwise it buffers
 * received poses under local arrival time, and each update applies the one sampled by that same
 * clock.
 */
#include "platform/network/transform_sync.h"

#include "platform/engine/reflect.h"

namespace network {

void NetworkTransformSync::onSerializeView(ViewStream& stream) {
    engine::SceneObject& o = object();
    if (stream.isWriting()) {
        stream.sendNext(glm::vec3(o.position()));
        stream.sendNext(glm::quat(o.rotation()));
        return;
    }
    const NetValue* p = stream.receiveNext();
    const NetValue* r = stream.receiveNext();
    // Both values are taken before either is checked, so buffer_ only ever receives complete
    // poses.
    if (!p || !r || p->kind() != NetValue::Vec3 || r->kind() != NetValue::Quat) return;
    buffer_.add(world().time().unscaledTime(), Pose{p->v3(), r->q()});
}

void NetworkTransformSync::onUpdate() {
    auto* view = object().getComponent<NetworkView>();
    if (!view || view->isMine()) return;
    if (auto pose = buffer_.sample(world().time().unscaledTime())) {
        object().setPosition(pose->position);
        object().setRotation(pose->rotation);
    }
}

void NetworkTransformSync::bind(engine::TypeBuilder<NetworkTransformSync>&) {}

} // namespace network
