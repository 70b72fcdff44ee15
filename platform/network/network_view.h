#pragma once
// NetworkView: a scene object's identity on the network, the same view id on every client. It
// tells whether this client controls the object, carries remote calls to every copy of it, and
// streams the state of the components on its object that observe it.
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"
#include "platform/network/wire.h"

#include <string>

namespace network {

enum class RpcTarget { All, Others };

// Reads or writes one stream update, value by value, in the same order on both sides.
class ViewStream {
public:
    explicit ViewStream(bool writing, NetArray values = {}) : writing_(writing), values_(std::move(values)) {}
    bool isWriting() const { return writing_; }
    // Built in place: moving a NetValue through a by-value parameter trips gcc 12's
    // uninitialised-variant false alarm.
    template <class T> void sendNext(T&& v) { values_.emplace_back(std::forward<T>(v)); }
    // The next value, or nothing when the update holds no more (a peer of another build).
    const NetValue* receiveNext() { return next_ < values_.size() ? &values_[next_++] : nullptr; }
    const NetArray& values() const { return values_; }

private:
    bool writing_;
    NetArray values_;
    size_t next_ = 0;
};

// A component on a view's object that streams state implements this.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    virtual void onSerializeView(ViewStream& stream) = 0;
};

class NetworkView : public engine::Component {
public:
    int viewId = 0; // scene-set for views of scene objects (1 to 999999); given for created ones
    // Set by the service.
    int32_t creator = 0, controller = 0;
    bool roomObject = false;
    std::string resourcePath;

    bool isMine() const;
    // The controlling player's number and nickname ("" when unknown).
    int32_t ownerNumber() const { return controller; }
    std::string ownerNickname() const;
    // Runs `method` on every component of this object that has it: here at once, and on every
    // other copy. Buffered calls are kept by the room for players who join later.
    void rpc(const std::string& method, RpcTarget target, bool buffered, const NetArray& args = {});
    // Makes the local player the controller, here at once and on the server.
    void transferOwnershipToLocal();

    void onDestroy() override;
    static void bind(engine::TypeBuilder<NetworkView>& t);
};

} // namespace network
