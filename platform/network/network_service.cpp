/*
 * Joins the game world to the room client: each frame it takes in server traffic, builds and
 * removes the copies of networked objects, runs remote calls, and sends the streams of the views
 * this player controls. known_ is the record of what exists in the room, while views_ holds weak
 * links to the copies in the world; a scene load may sweep copies away, and materialise() rebuilds
 * them from known_. Server messages reach the on... handlers during client_.service(), which
 * change that state and then tell the game's NetworkCallbacks components. Calls that arrive before
 * their view exists wait in pendingCalls_ and are retried after materialise().
 */
#include "platform/network/network_service.h"
#include "platform/network/player_name.h"

#include <algorithm>

#include "platform/engine/reflect.h"
#include "platform/store/profile_store.h"
#include "platform/network/regions.h"
#include "platform/network/transform_sync.h"
#include "platform/network/view_ids.h"

namespace network {

namespace {

// Runs the service once a frame; kept across scene loads.
class NetworkRunner : public engine::Component {
public:
    // Going through netOf() each frame also points the service at the runner's current world
    // before update() uses it.
    void onUpdate() override { netOf(world()).update(); }
    static void bind(engine::TypeBuilder<NetworkRunner>&) {}
};

constexpr const char* kRunnerName = "NetworkService";
// Limit on calls waiting for a view. Call 2001 is dropped without a log line, so calls for ids
// that do not appear cannot grow the queue without end.
constexpr size_t kMaxPendingCalls = 2000;

// Remote-call arguments as the registry's methods take them.
engine::Json toJson(const NetValue& v) {
    // Vectors become three-number arrays and nested arrays are converted recursively. A kind
    // without a case here falls out of the switch and becomes JSON null.
    switch (v.kind()) {
    case NetValue::Int: return v.i();
    case NetValue::Float: return v.f();
    case NetValue::Bool: return v.b();
    case NetValue::String: return v.s();
    case NetValue::Vec3: return engine::Json::array({v.v3().x, v.v3().y, v.v3().z});
    case NetValue::Quat: {
        // Rotation parameters are handed over as Euler angles in degrees, three numbers instead of
        // the four of the quaternion.
        const engine::Vec3 e = engine::eulerDegreesFromQuat(v.q());
        return engine::Json::array({e.x, e.y, e.z});
    }
    case NetValue::Blob: return engine::Json(v.bytes());
    case NetValue::Array: {
        engine::Json a = engine::Json::array();
        for (const NetValue& x : v.a()) a.push_back(toJson(x));
        return a;
    }
    }
    return nullptr;
}

// Given to invoke() by runRpc(): references to scene objects and assets resolve to null, so
// arguments from the network cannot pick out either.
class NoReferences : public engine::RefResolver {
public:
    std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
    std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
};

} // namespace

// The way to reach the service from a world. Attaching on each call keeps world_ current, and the
// first call also loads the settings, so code that goes through here finds both ready.
NetworkService& netOf(engine::World& world) {
    NetworkService& s = world.service<NetworkService>();
    s.attach(world);
    return s;
}

void registerNetworkTypes(engine::TypeRegistry& registry) {
    engine::registerType<NetworkView>(registry, "NetworkView");
    engine::registerType<NetworkTransformSync>(registry, "NetworkTransformSync");
    engine::registerType<NetworkRunner>(registry, "NetworkRunner");
}

void NetworkService::attach(engine::World& world) {
    world_ = &world;
    if (!settingsLoaded_) {
        // Set before the load, so a missing or broken file is reported once and not read again on
        // each netOf() call.
        settingsLoaded_ = true;
        try {
            auto fromFile = loadNetworkSettings(world.assetsDir() / "data" / "network.json");
            // The override was set on the defaults, perhaps before this load; it is carried over
            // because the next line replaces the whole settings object.
            fromFile.override_ = settings_.override_;
            settings_ = fromFile;
        } catch (const std::exception& e) {
            world.log().write(std::string("Network settings: ") + e.what() + "; using the defaults");
        }
        region_ = settings_.defaultRegion;
    }
}

// Makes sure one live runner exists to drive update(). It can be called repeatedly: the network
// types are registered only if the registry lacks them, and an existing runner that is not removed
// ends the search.
void NetworkService::ensureRunner() {
    engine::TypeRegistry& registry = world_->registry();
    if (!registry.find(typeid(NetworkView))) registerNetworkTypes(registry);
    for (auto& o : world_->objects())
        if (!o->removed() && o->getComponent<NetworkRunner>()) return;
    engine::SceneObject& runner = world_->createObject(kRunnerName);
    runner.addComponent<NetworkRunner>();
    // Without this a scene load would take the runner away, and with it the per-frame service of
    // the connection.
    world_->keepAcrossLoads(runner);
}

// Calls f on the callback components of the world that are active and enabled at this moment. The
// list is looked up anew for each event, so components need not register or unregister.
// NetworkCallbacks is not itself a component type, hence the cast; an implementer that is no
// component is passed over.
template <class F> void NetworkService::notify(F&& f) {
    for (NetworkCallbacks* c : world_->findComponents<NetworkCallbacks>()) {
        auto* component = dynamic_cast<engine::Component*>(c);
        if (!component || !component->isActiveAndEnabled()) continue;
        world_->guarded(*component, "network callback", [&] { f(*c); });
    }
}

// ---- connection

void NetworkService::setNickname(const std::string& nickname) {
    // A name stored by an older build may be longer than the server takes, or hold control
    // characters: it is cut and cleaned as the name input does, never refused.
    nickname_ = cleanPlayerName(nickname);
    // While disconnected the name is only stored, and startConnect() puts it into the connect
    // settings; otherwise the server is told of the change now.
    if (client_.state() != ClientState::Disconnected) client_.setNickname(nickname_);
}

std::string NetworkService::serverAddress() const { return settings_.addressOf(region_).text(); }

// Common path of the connect calls: picks the address and the server key, starts a room server in
// this process if the address is local and no key is configured, then connects. False when the
// client is not disconnected or refuses to start.
bool NetworkService::startConnect(const std::string& region) {
    ensureRunner();
    if (client_.state() != ClientState::Disconnected) return false;
    region_ = region;
    const ServerAddress address = settings_.addressOf(region);
    // Without a configured key, a server on this machine is one that holds the host key pair,
    // whether this game or another one on the machine started it.
    std::optional<Key> serverKey = settings_.serverKey;
    // Stays empty when a key is configured, the address is remote, a replay runs or the key file
    // fails. The server start below depends on it, so none is started in those cases.
    std::optional<KeyPair> hostKeys;
    // A replay's client talks to no server: no key to find, none to start.
    if (!serverKey && isLocalAddress(address) && !client_.replaying()) {
        try {
            // The key pair lies in a file, so a server started by another game on this machine
            // with the same file has the same public key, and the client can expect it without
            // being told.
            hostKeys = loadOrCreateKeyFile(settings_.hostKeyFile.empty() ? store::defaultProfilePath().parent_path() / "host.key"
                                                                         : settings_.hostKeyFile);
            serverKey = hostKeys->publicKey;
        } catch (const std::exception& e) {
            world_->log().write(std::string("Network: ") + e.what());
        }
    }
    // Nobody serving on this machine's port: this game hosts the rooms itself.
    if (hostKeys && !ownServer_ && !triedOwnServer_) {
        // Set before the attempt: if the port was taken, later connects go straight to the server
        // found there instead of trying to bind again.
        triedOwnServer_ = true;
        ServerOptions o;
        o.bindAddress = address.host == "localhost" ? "127.0.0.1" : address.host;
        o.port = address.port;
        o.appId = settings_.appId;
        o.gameVersion = settings_.gameVersion;
        o.logLevel = 0;
        o.refuseWhenBusy = false; // it runs inside this game's frames
        // The same pair the client's expected key was taken from, so the client recognises the
        // server started here.
        o.keys = hostKeys;
        o.vocabulary = gameVocabulary();
        try {
            ownServer_ = std::make_unique<ServerThread>(o);
            world_->log().write("Started the room server on " + address.text());
        } catch (const std::exception&) {
            // The port is taken: a server is there already.
        }
    }
    ConnectSettings s;
    s.host = address.host;
    s.port = address.port;
    // Values set at run time win over those of the settings file; an empty string means not set.
    s.appId = appId_.empty() ? settings_.appId : appId_;
    s.gameVersion = gameVersion_.empty() ? settings_.gameVersion : gameVersion_;
    s.nickname = nickname_;
    s.userId = userId_;
    s.region = region;
    s.serverKey = serverKey;
    if (!serverKey) world_->log().write("Network: no server key for " + address.text() + " (\"serverKey\" in network.json, or --server-key)");
    return client_.connect(s);
}

bool NetworkService::connectUsingSettings() { return startConnect(region_.empty() ? settings_.defaultRegion : region_); }

bool NetworkService::connectToRegion(const std::string& code) {
    // Checked before startConnect(), which stores the region, so an unknown code leaves the
    // earlier choice in place.
    if (!isRegionCode(code)) {
        world_->log().write("Unknown region \"" + code + "\"");
        return false;
    }
    return startConnect(code);
}

void NetworkService::disconnect() {
    client_.disconnect();
    // After a lost connection the copies are held for a rejoin, and the room has already been
    // reported as left. Disconnecting gives up that seat, so they are removed here.
    if (!heldRoom_.empty()) dropCopies();
}

bool NetworkService::reconnect() { return startConnect(region_); }

bool NetworkService::reconnectAndRejoin() {
    ensureRunner();
    // Two kinds of seat: after a lost connection the client must connect first and then rejoin,
    // while a seat left as an inactive player is taken back over the connection that still stands.
    return client_.state() == ClientState::Disconnected ? client_.reconnectAndRejoin() : client_.rejoin();
}

// ---- lobby and rooms

bool NetworkService::joinLobby() {
    if (client_.state() != ClientState::ConnectedToMaster) return false;
    client_.joinLobby();
    return true;
}

bool NetworkService::leaveLobby() {
    if (!client_.inLobby()) return false;
    client_.leaveLobby();
    return true;
}

bool NetworkService::createRoom(const std::string& name, const RoomOptions& options) {
    if (!client_.connected() || client_.room()) return false;
    // Remembered until the answer comes: onJoinedRoom() uses it to decide on OnCreatedRoom, and
    // onOperationFailed() to choose the create callback over the join one.
    creatingRoom_ = true;
    client_.createRoom(name, options);
    return true;
}

bool NetworkService::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (!client_.connected() || client_.room()) return false;
    // Set although the room may exist already; onJoinedRoom() tells the two apart by the player
    // count.
    creatingRoom_ = true;
    client_.createRoom(name, options, true);
    return true;
}

bool NetworkService::joinRoom(const std::string& name) {
    if (!client_.connected() || client_.room()) return false;
    client_.joinRoom(name);
    return true;
}

bool NetworkService::joinRandomRoom() {
    if (!client_.connected() || client_.room()) return false;
    client_.joinRandomRoom();
    return true;
}

bool NetworkService::leaveRoom(bool becomeInactive) {
    if (!client_.room()) return false;
    client_.leaveRoom(becomeInactive);
    return true;
}

void NetworkService::setRoomOpenAndVisible(bool open, bool visible) { client_.setRoomFlags(open, visible); }

std::vector<PlayerInfo> NetworkService::playerList() const {
    std::vector<PlayerInfo> out;
    if (client_.room())
        for (auto& [n, p] : client_.room()->players) out.push_back(p);
    return out;
}

// The pointer leads into the client's player map, so it holds only as long as that entry does.
// Copy the player before running code that may leave the room, as onMasterSwitched() does.
const PlayerInfo* NetworkService::player(int32_t number) const {
    if (!client_.room()) return nullptr;
    auto it = client_.room()->players.find(number);
    return it == client_.room()->players.end() ? nullptr : &it->second;
}

void NetworkService::setLocalPlayerProperties(const Props& changes) { client_.setProps(changes); }

void NetworkService::loadLevel(const std::string& scene) {
    // Only the master's choice is sent to the room; for other players the load below is local.
    if (client_.room() && client_.room()->isMaster()) client_.loadScene(scene);
    world_->loadScene(scene);
}

// ---- objects

engine::SceneObject* NetworkService::create(const ObjectInfo& o) {
    engine::SceneObject* object = nullptr;
    const auto vocabulary = gameVocabulary();
    // Without a vocabulary there is no list to check against, and the path goes to the world as it
    // is.
    if (vocabulary && !vocabulary->mayCreate(o.path, o.roomObject)) {
        // Another client's made-up object: it gets an id here, never a template's scripts.
        ++badMessages_;
        world_->log().write("Networked object \"" + o.path + "\" is not a template clients create; kept empty");
    } else {
        try {
            object = world_->instantiate(o.path, o.position, o.rotation);
        } catch (const std::exception& e) {
            world_->log().write("Networked object \"" + o.path + "\": " + e.what());
        }
    }
    if (!object) {
        // Without the template here the object still exists, so its id, calls and stream line up.
        object = &world_->createObject(o.path.substr(o.path.rfind('/') + 1) + "(Clone)");
        object->setPosition(o.position);
        object->setRotation(o.rotation);
    }
    NetworkView* view = object->getComponent<NetworkView>();
    // A template may carry its own NetworkView with settings of its own; that one is used, and a
    // view is added only where there is none.
    if (!view) view = &object->addComponent<NetworkView>();
    view->viewId = o.viewId;
    view->creator = o.creator;
    view->controller = o.controller;
    view->roomObject = o.roomObject;
    view->resourcePath = o.path;
    // The link is weak: the world owns the object, and an entry whose view is gone counts as
    // missing and is rebuilt by materialise().
    views_[o.viewId] = view->sharedSelf();
    return object;
}

// Creates an object for the whole room, or returns null with a log line when not in a room, when a
// player who is not the master asks for a room object, or when the vocabulary does not allow the
// path. The creator is also the first controller.
engine::SceneObject* NetworkService::createNetworked(const std::string& path, const engine::Vec3& position,
                                                     const engine::Quat& rotation, bool roomObject) {
    if (!client_.inRoom() || (roomObject && !isMasterClient())) {
        world_->log().write("Cannot create \"" + path + "\" on the network: " +
                            (client_.inRoom() ? "only the master client creates room objects" : "not in a room"));
        return nullptr;
    }
    if (const auto vocabulary = gameVocabulary(); vocabulary && !vocabulary->mayCreate(path, roomObject)) {
        world_->log().write("Cannot create \"" + path + "\" on the network: not a template clients create" + (roomObject ? " as a room object" : ""));
        return nullptr;
    }
    // The id is this player's own (view_ids.h), so the copy exists here at once.
    ObjectInfo o{client_.allocateViewId(), path, localNumber(), localNumber(), roomObject, position, rotation};
    // Recorded like an object from the server, so that destroy() accepts it and materialise() can
    // rebuild it after a scene load.
    known_[o.viewId] = o;
    client_.instantiate(o);
    return create(o);
}

engine::SceneObject* NetworkService::instantiate(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation) {
    return createNetworked(path, position, rotation, false);
}

engine::SceneObject* NetworkService::instantiateRoomObject(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation) {
    return createNetworked(path, position, rotation, true);
}

// Removes an object for the whole room. It must be in known_ and controlled by this player;
// otherwise nothing changes and the result is false.
bool NetworkService::destroy(engine::SceneObject& object) {
    NetworkView* v = object.getComponent<NetworkView>();
    if (!v || !known_.count(v->viewId)) {
        world_->log().write("\"" + object.name() + "\" is not a networked object");
        return false;
    }
    if (!v->isMine()) {
        world_->log().write("Cannot remove \"" + object.name() + "\": another player controls it");
        return false;
    }
    client_.destroy(v->viewId);
    known_.erase(v->viewId);
    // Both records go before the object does, so materialise() has nothing to rebuild and the
    // view's own onDestroy() finds no entry left to clear.
    views_.erase(v->viewId);
    world_->destroy(object);
    return true;
}

// Counted from the records, not the copies, so objects still waiting for a scene load are
// included.
size_t NetworkService::roomObjectCount() const {
    return size_t(std::count_if(known_.begin(), known_.end(), [](auto& kv) { return kv.second.roomObject; }));
}

// Removes the objects this player both created and still controls whose path starts with the
// prefix, and returns how many. Room objects and those another player has taken over stay. An
// empty prefix matches each path; outside a room the result is 0.
int NetworkService::destroyOwnObjects(std::string_view pathPrefix) {
    if (!client_.inRoom()) return 0;
    int removed = 0;
    const int32_t me = localNumber();
    for (auto it = known_.begin(); it != known_.end();) {
        const ObjectInfo& o = it->second;
        if (o.roomObject || o.creator != me || o.controller != me || !o.path.starts_with(pathPrefix)) {
            ++it;
            continue;
        }
        client_.destroy(o.viewId);
        if (NetworkView* v = view(o.viewId)) world_->destroy(v->object());
        views_.erase(o.viewId);
        // Erased last, because o refers into this entry and its id is needed by the lines above.
        it = known_.erase(it);
        ++removed;
    }
    return removed;
}

// Finds the live view of an id, or null. Copies made by create() are found through views_; views
// that came with a scene are not linked there, so their ids are searched for among the world's
// components.
NetworkView* NetworkService::view(int32_t viewId) const {
    auto it = views_.find(viewId);
    if (it != views_.end())
        if (auto c = it->second.lock(); c && !c->removed()) return static_cast<NetworkView*>(c.get());
    if (isSceneView(viewId))
        for (NetworkView* v : world_->findComponents<NetworkView>())
            if (v->viewId == viewId) return v;
    return nullptr;
}

void NetworkService::viewRemoved(NetworkView& view) {
    auto it = views_.find(view.viewId);
    // The entry is cleared only if it still holds this very view. When a rebuilt copy has taken
    // over the id, the late removal of the old one must not unlink the new one.
    if (it != views_.end() && it->second.lock().get() == &view) views_.erase(it);
}

// Creates the copies that are missing here, once no scene load is on its way (a load would
// sweep them away again).
void NetworkService::materialise() {
    if (!world_->pendingScene().empty()) return;
    // With scene sync on, copies wait until this player stands in the room's scene: if the room is
    // in "B" and the world still in "A", nothing is made until "B" is loaded.
    if (automaticallySyncScene && client_.room() && !client_.room()->scene.empty() && world_->sceneName() != client_.room()->scene) return;
    for (auto& [id, o] : known_)
        if (!view(id)) create(o);
}

// ---- remote calls

namespace {
// Whether a type (or one of its bases) takes the call over the network.
bool takesRemoteCall(const Vocabulary& vocabulary, const engine::TypeInfo* type, const std::string& method) {
    // The vocabulary lists methods under the type that declares them, so a call inherited from a
    // base is found by walking up the chain.
    for (; type; type = type->base)
        if (vocabulary.find(type->name, method)) return true;
    return false;
}

// The arguments as the method's parameters take them; empty when they fit.
std::string checkParameters(const engine::MethodInfo& m, const NetArray& args) {
    // The expected kinds are gathered in parameter order and then compared with the arguments by
    // checkArguments(). A parameter type that no network value can carry ends the check with the
    // reason.
    std::vector<NetValue::Kind> kinds;
    for (const engine::ParamInfo& p : m.params) {
        switch (p.kind) {
        case engine::ParamKind::Bool: kinds.push_back(NetValue::Bool); break;
        case engine::ParamKind::Int: kinds.push_back(NetValue::Int); break;
        case engine::ParamKind::Float: kinds.push_back(NetValue::Float); break;
        case engine::ParamKind::String: kinds.push_back(NetValue::String); break;
        default:
            if (p.typeName == "vector3") kinds.push_back(NetValue::Vec3);
            else if (p.typeName == "rotation") kinds.push_back(NetValue::Quat);
            else return "takes a " + p.typeName + ", which no remote call carries";
        }
    }
    return checkArguments(kinds, args);
}
} // namespace

// Runs a call on each live component of the view's object that has a method of that name, for
// calls from the server and for local ones from sendRpc() alike. A component is checked just
// before it is invoked: first the vocabulary, then the parameters.
void NetworkService::runRpc(NetworkView& view, const std::string& method, const NetArray& args) {
    // What comes from the network is never game data: a call that does not fit is counted and dropped.
    const auto vocabulary = gameVocabulary();
    auto refuse = [&](const std::string& why) {
        ++badMessages_;
        world_->log().write("Remote call " + method + " on \"" + view.object().name() + "\" dropped: " + why);
    };
    std::vector<engine::Json> json;
    json.reserve(args.size());
    for (const NetValue& a : args) json.push_back(toJson(a));
    static const NoReferences none;
    bool found = false;
    for (auto& c : view.object().components()) {
        if (c->removed()) continue;
        const engine::MethodInfo* m = c->type().method(method);
        if (!m) continue;
        found = true;
        if (vocabulary && !takesRemoteCall(*vocabulary, &c->type(), method)) return refuse("not a remote call of " + c->type().name);
        if (std::string why = checkParameters(*m, args); !why.empty()) return refuse(why);
        world_->guarded(*c, method.c_str(), [&] { m->invoke(*c, json, none); });
    }
    if (!found) refuse("no method of that name");
}

void NetworkService::sendRpc(NetworkView& view, const std::string& method, RpcTarget target, bool buffered, const NetArray& args) {
    // Runs here at once, without waiting for the server, and also when there is no room; the send
    // below needs one.
    if (target == RpcTarget::All) runRpc(view, method, args);
    if (client_.inRoom()) client_.rpc(view.viewId, method, target == RpcTarget::Others, buffered, args);
}

void NetworkService::takeOwnership(NetworkView& view) {
    if (!client_.inRoom()) return;
    // Room objects, an object this player created and views without a record may be taken; an
    // object created by another player stays with its controller.
    if (auto it = known_.find(view.viewId); it != known_.end() && !it->second.roomObject && it->second.creator != localNumber()) {
        world_->log().write("Cannot take \"" + view.object().name() + "\": it is another player's own object");
        return;
    }
    // Control changes here before the server has answered, so isMine() is true from now on and
    // streaming starts with the next send. The record is changed too, since a copy rebuilt from it
    // would otherwise get the old controller.
    view.controller = localNumber();
    if (auto it = known_.find(view.viewId); it != known_.end()) it->second.controller = view.controller;
    client_.takeOwnership(view.viewId);
}

void NetworkService::retryPendingCalls() {
    if (pendingCalls_.empty() || !world_->pendingScene().empty()) return;
    std::vector<PendingCall> waiting;
    // The queue is emptied first, because a call run here may itself change pendingCalls_. Calls
    // whose view is still missing go back in the order they came.
    waiting.swap(pendingCalls_);
    for (PendingCall& c : waiting) {
        if (NetworkView* v = view(c.viewId)) runRpc(*v, c.method, c.args);
        else pendingCalls_.push_back(std::move(c));
    }
}

// ---- streams

void NetworkService::sendStreams() {
    const double now = world_->time().unscaledTime();
    if (lastStreamSend_ >= 0 && now - lastStreamSend_ < 1.0 / settings_.sendRate) return;
    lastStreamSend_ = now;
    // One number serves all views of this round; receivers use it to drop updates that arrive
    // late.
    ++streamSeq_;
    for (auto& [id, weak] : views_) {
        auto c = weak.lock();
        if (!c || c->removed()) continue;
        auto* v = static_cast<NetworkView*>(c.get());
        if (!v->isMine()) continue;
        ViewStream stream(true);
        for (auto& comp : v->object().components())
            if (auto* obs = dynamic_cast<StreamObserver*>(comp.get()); obs && !comp->removed() && comp->enabled()) obs->onSerializeView(stream);
        // An object whose observers wrote nothing costs no message.
        if (!stream.values().empty()) client_.sendState(id, streamSeq_, stream.values());
    }
}

void NetworkService::update() {
    // The order matters. Traffic comes first and may end the stay in the room, hence the check
    // after it; missing copies are made next, so that waiting calls find their views; streams go
    // last and include what those calls changed.
    client_.service(0);
    if (!client_.inRoom()) return;
    materialise();
    retryPendingCalls();
    sendStreams();
}

// ---- what the server says

void NetworkService::onConnectedToMaster() { notify([](NetworkCallbacks& c) { c.OnConnectedToMaster(); }); }

void NetworkService::onDisconnected(const std::string& cause) {
    notify([&](NetworkCallbacks& c) { c.OnDisconnected(cause); });
}

void NetworkService::onJoinedLobby() { notify([](NetworkCallbacks& c) { c.OnJoinedLobby(); }); }
void NetworkService::onLeftLobby() { notify([](NetworkCallbacks& c) { c.OnLeftLobby(); }); }

void NetworkService::onRoomList(const std::vector<RoomInfo>& changed) {
    notify([&](NetworkCallbacks& c) { c.OnRoomListUpdate(changed); });
}

void NetworkService::onOperationFailed(MsgType op, int code, const std::string& message) {
    world_->log().write("Network: " + std::string(typeName(op)) + " refused: " + message);
    if (op == MsgType::Rejoin && !heldRoom_.empty()) dropCopies(); // the seat is gone, and its objects with it
    const bool creating = creatingRoom_;
    // Cleared before the callbacks run: a game that tries another room from inside
    // OnCreateRoomFailed sets it again, and that must last.
    creatingRoom_ = false;
    if (op == MsgType::CreateRoom || (creating && op == MsgType::JoinRoom)) notify([&](NetworkCallbacks& c) { c.OnCreateRoomFailed(code, message); });
    else if (op == MsgType::JoinRoom || op == MsgType::Rejoin) notify([&](NetworkCallbacks& c) { c.OnJoinRoomFailed(code, message); });
    else if (op == MsgType::JoinRandom) notify([&](NetworkCallbacks& c) { c.OnJoinRandomFailed(code, message); });
}

// Replaces the records with the room's list and fits the copies to it: dead links are dropped,
// copies the room no longer has are destroyed, and the rest take over the controller the server
// gives. Missing copies are made before the callbacks, unless a scene load holds them back.
void NetworkService::onJoinedRoom(const std::vector<ObjectInfo>& objects) {
    // Copies held from another room would be taken for this room's objects of the same ids.
    if (!heldRoom_.empty() && heldRoom_ != client_.room()->name) dropCopies();
    heldRoom_.clear();
    known_.clear();
    for (const ObjectInfo& o : objects) known_[o.viewId] = o;
    // Copies left from before a lost connection are the same objects: they are kept.
    for (auto it = views_.begin(); it != views_.end();) {
        auto c = it->second.lock();
        if (!c || c->removed()) it = views_.erase(it);
        else if (!known_.count(it->first)) {
            world_->destroy(c->object());
            it = views_.erase(it);
        } else {
            auto* v = static_cast<NetworkView*>(c.get());
            v->controller = known_[it->first].controller;
            ++it;
        }
    }
    const JoinedRoom& r = *client_.room();
    // A join-or-create that found a room with people in it has at least two players, the others
    // and this one, so only a count of 1 is reported as created.
    const bool created = creatingRoom_ && r.players.size() == 1;
    creatingRoom_ = false;
    // Loaded before materialise(), which then waits for the scene instead of making copies the
    // load would sweep away.
    if (automaticallySyncScene && !r.scene.empty() && r.scene != world_->sceneName() && world_->hasScene(r.scene)) world_->loadScene(r.scene);
    materialise();
    if (created) notify([](NetworkCallbacks& c) { c.OnCreatedRoom(); });
    notify([](NetworkCallbacks& c) { c.OnJoinedRoom(); });
}

void NetworkService::dropCopies() {
    for (auto& [id, weak] : views_)
        if (auto c = weak.lock(); c && !c->removed()) world_->destroy(c->object());
    views_.clear();
    known_.clear();
    heldRoom_.clear();
}

void NetworkService::onLeftRoom() {
    pendingCalls_.clear();
    // Ids can come up again in the next room with lower numbers. Had 900 been kept for an id, its
    // updates 1 to 900 there would be dropped as old.
    lastSeq_.clear();
    // Copies of the room's objects go with the room, unless the connection was lost with a seat
    // kept: then they stay (the own car drives on, the others stand) until the seat is back.
    if (client_.state() == ClientState::Disconnected && !client_.seatRoom().empty()) heldRoom_ = client_.seatRoom();
    else dropCopies();
    notify([](NetworkCallbacks& c) { c.OnLeftRoom(); });
}

void NetworkService::onPlayerEntered(const PlayerInfo& p) { notify([&](NetworkCallbacks& c) { c.OnPlayerEnteredRoom(p); }); }
void NetworkService::onPlayerLeft(const PlayerInfo& p, bool) { notify([&](NetworkCallbacks& c) { c.OnPlayerLeftRoom(p); }); }

void NetworkService::onMasterSwitched(int32_t number) {
    if (const PlayerInfo* p = player(number)) {
        // A callback may leave the room and so remove the player p points to; the copy outlives
        // that.
        const PlayerInfo copy = *p;
        notify([&](NetworkCallbacks& c) { c.OnMasterClientSwitched(copy); });
    }
}

void NetworkService::onPlayerProps(const PlayerInfo& p, const Props& changed) {
    notify([&](NetworkCallbacks& c) { c.OnPlayerPropertiesUpdate(p, changed); });
}

void NetworkService::onSceneLoad(const std::string& scene) {
    if (!automaticallySyncScene) return;
    if (!world_->hasScene(scene)) {
        world_->log().write("The room's scene \"" + scene + "\" is not in this game");
        return;
    }
    world_->loadScene(scene);
}

void NetworkService::onInstantiated(const ObjectInfo& o) {
    // Recorded first: if the copy cannot be made yet, update() makes it from this record later.
    // When a view already exists, only its controller is brought up to date.
    known_[o.viewId] = o;
    if (NetworkView* v = view(o.viewId)) v->controller = o.controller;
    else materialise();
}

void NetworkService::onDestroyed(int32_t viewId) {
    known_.erase(viewId);
    // Calls still waiting for this id are dropped, as they would otherwise sit in the queue for a
    // view that has been removed.
    std::erase_if(pendingCalls_, [&](const PendingCall& c) { return c.viewId == viewId; });
    // An object that came with the scene belongs to the scene and stays. The lookup needs views_,
    // so that entry is erased after it.
    if (NetworkView* v = view(viewId); v && !isSceneView(viewId)) world_->destroy(v->object());
    views_.erase(viewId);
}

void NetworkService::onOwnerChanged(int32_t viewId, int32_t controller) {
    if (auto it = known_.find(viewId); it != known_.end()) it->second.controller = controller;
    if (NetworkView* v = view(viewId)) v->controller = controller;
}

void NetworkService::onRpc(int32_t viewId, const std::string& method, int32_t, const NetArray& args) {
    if (NetworkView* v = view(viewId); v && world_->pendingScene().empty()) return runRpc(*v, method, args);
    // The view's scene is still loading (a buffered chat line met at joining): run it once it is there.
    if (pendingCalls_.size() < kMaxPendingCalls) pendingCalls_.push_back({viewId, method, args});
}

void NetworkService::onState(int32_t viewId, int32_t seq, const NetArray& values) {
    NetworkView* v = view(viewId);
    // The controller's own object is the source of its state, so an update for it is not applied
    // back onto it.
    if (!v || v->isMine()) return;
    // Sequenced on the wire already; this also drops an update older than one seen.
    int32_t& last = lastSeq_[viewId];
    // With last at 10, updates 10 and 9 are dropped and 12 is taken, gaps being allowed. A number
    // 2^30 or more behind is not taken for a late one but for a count that has started over, and
    // is accepted.
    if (seq <= last && last - seq < (1 << 30)) return;
    last = seq;
    for (auto& comp : v->object().components()) {
        if (auto* obs = dynamic_cast<StreamObserver*>(comp.get()); obs && !comp->removed() && comp->enabled()) {
            ViewStream stream(false, values);
            world_->guarded(*comp, "onSerializeView", [&] { obs->onSerializeView(stream); });
        }
    }
}

// ---- NetworkView

bool NetworkView::isMine() const {
    NetworkService& s = netOf(world());
    if (!s.inRoom()) return false;
    if (controller == 0 && isSceneView(viewId)) return s.isMasterClient();
    return controller == s.localNumber();
}

std::string NetworkView::ownerNickname() const {
    // Empty when there is no room or the controller is not among its players, as with a scene view
    // whose controller is 0.
    const PlayerInfo* p = netOf(world()).player(controller);
    return p ? p->nickname : "";
}

void NetworkView::rpc(const std::string& method, RpcTarget target, bool buffered, const NetArray& args) {
    netOf(world()).sendRpc(*this, method, target, buffered, args);
}

void NetworkView::transferOwnershipToLocal() { netOf(world()).takeOwnership(*this); }

void NetworkView::onDestroy() { netOf(world()).viewRemoved(*this); }

void NetworkView::bind(engine::TypeBuilder<NetworkView>& t) {
    // The id is the one field bound to data; creator, controller and path are filled in at run
    // time by create() and the ownership calls.
    t.field("viewId", &NetworkView::viewId);
}

} // namespace network
