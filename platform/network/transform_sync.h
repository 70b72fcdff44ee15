#pragma once
// NetworkTransformSync: the cars' own motion sync. The owner streams the object's world pose;
// the other copies show it smoothly (SnapshotBuffer) instead of jumping from update to update.
#include "platform/network/network_view.h"
#include "platform/network/snapshot_buffer.h"

namespace network {

class NetworkTransformSync : public engine::Component, public StreamObserver {
public:
    void onSerializeView(ViewStream& stream) override;
    void onUpdate() override;
    const SnapshotBuffer& buffer() const { return buffer_; }
    static void bind(engine::TypeBuilder<NetworkTransformSync>& t);

private:
    SnapshotBuffer buffer_;
};

} // namespace network
