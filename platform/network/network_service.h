#pragma once
// The networking service of one World (netOf(world)): what the online scripts call, and the
// callbacks they receive. Everything runs on the main thread: traffic is handled once a frame,
// callbacks and remote calls are delivered from there.
#include "platform/engine/world.h"
#include "platform/network/net_client.h"
#include "platform/network/network_settings.h"
#include "platform/network/network_view.h"
#include "platform/network/player_name.h"
#include "platform/network/room_server.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace network {

// The callbacks scripts may take: a component that derives from this gets them all, while it
// is active. Default bodies do nothing.
class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(const std::string& cause) {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& roomList) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int returnCode, const std::string& message) {}
    virtual void OnJoinRoomFailed(int returnCode, const std::string& message) {}
    virtual void OnJoinRandomFailed(int returnCode, const std::string& message) {}
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const PlayerInfo& newPlayer) {}
    virtual void OnPlayerLeftRoom(const PlayerInfo& otherPlayer) {}
    virtual void OnMasterClientSwitched(const PlayerInfo& newMasterClient) {}
    virtual void OnPlayerPropertiesUpdate(const PlayerInfo& targetPlayer, const Props& changedProps) {}
};

class NetworkService : public ClientListener {
public:
    NetworkService() : client_(this) {}
    void attach(engine::World& world);
    NetworkSettings& settings() { return settings_; }

    // ---- connection
    bool automaticallySyncScene = false;
    void setAppId(const std::string& id) { appId_ = id; }
    void setAuthUserId(const std::string& id) { userId_ = cleanPlayerName(id, kMaxUserIdBytes); }
    void setGameVersion(const std::string& v) { gameVersion_ = v; }
    void setNickname(const std::string& nickname);
    const std::string& nickname() const { return nickname_; }
    // Connects to the region chosen last (or the settings' default region).
    bool connectUsingSettings();
    bool connectToRegion(const std::string& code);
    const std::string& currentRegion() const { return region_; }
    void disconnect();
    bool reconnect();
    // Back into the seat kept for this player: after a lost connection (connecting again first),
    // or after leaving the room as an inactive player.
    bool reconnectAndRejoin();
    // The room whose seat a lost connection left to take back, or "" (none kept, or a goodbye).
    const std::string& seatToTakeBack() const { return client_.seatRoom(); }
    bool isConnected() const { return client_.connected(); }
    bool inLobby() const { return client_.inLobby(); }
    bool inRoom() const { return client_.inRoom(); }
    const char* clientStateName() const { return stateName(client_.state()); }
    ClientState clientState() const { return client_.state(); }
    int countOfPlayers() const { return client_.playersOnline(); }
    int countOfRooms() const { return client_.roomsOnline(); }
    const std::string& regionName() const { return client_.region(); }
    std::string serverAddress() const;

    // ---- lobby and rooms
    bool joinLobby();
    bool leaveLobby();
    const std::map<std::string, RoomInfo>& rooms() const { return client_.rooms(); }
    bool createRoom(const std::string& name, const RoomOptions& options = {});
    bool joinOrCreateRoom(const std::string& name, const RoomOptions& options = {});
    bool joinRoom(const std::string& name);
    bool joinRandomRoom();
    bool leaveRoom(bool becomeInactive = true);
    void setRoomOpenAndVisible(bool open, bool visible);
    const std::optional<JoinedRoom>& room() const { return client_.room(); }
    bool isMasterClient() const { return client_.room() && client_.room()->isMaster(); }
    int32_t localNumber() const { return client_.room() ? client_.room()->localNumber : 0; }
    // The room's players in number order.
    std::vector<PlayerInfo> playerList() const;
    const PlayerInfo* player(int32_t number) const;
    void setLocalPlayerProperties(const Props& changes);
    // The master client's scene load, made the room's scene for everyone.
    void loadLevel(const std::string& scene);

    // ---- objects
    engine::SceneObject* instantiate(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation);
    engine::SceneObject* instantiateRoomObject(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation);
    // Removes a networked object on every client; refused (false, logged) unless this client controls it.
    bool destroy(engine::SceneObject& object);
    NetworkView* view(int32_t viewId) const;
    size_t objectCount() const { return known_.size(); }
    // Remote calls and objects from the network that this client refused.
    uint64_t badMessages() const { return badMessages_; }
    size_t roomObjectCount() const;
    // Removes on every client this player's own objects whose template path starts with
    // `pathPrefix`, with or without a copy here (a reloaded scene has none yet). The count removed.
    int destroyOwnObjects(std::string_view pathPrefix);

    // ---- used by NetworkView
    void sendRpc(NetworkView& view, const std::string& method, RpcTarget target, bool buffered, const NetArray& args);
    void takeOwnership(NetworkView& view);
    void viewRemoved(NetworkView& view);
    void runRpc(NetworkView& view, const std::string& method, const NetArray& args);

    // ---- faults, for tests and the driver
    NetClient& client() { return client_; }
    // Called once a frame by the service's own object.
    void update();

private:
    // ClientListener
    void onConnectedToMaster() override;
    void onDisconnected(const std::string& cause) override;
    void onJoinedLobby() override;
    void onLeftLobby() override;
    void onRoomList(const std::vector<RoomInfo>& changed) override;
    void onOperationFailed(MsgType op, int code, const std::string& message) override;
    void onJoinedRoom(const std::vector<ObjectInfo>& objects) override;
    void onLeftRoom() override;
    void onPlayerEntered(const PlayerInfo& p) override;
    void onPlayerLeft(const PlayerInfo& p, bool inactive) override;
    void onMasterSwitched(int32_t number) override;
    void onPlayerProps(const PlayerInfo& p, const Props& changed) override;
    void onSceneLoad(const std::string& scene) override;
    void onInstantiated(const ObjectInfo& o) override;
    void onDestroyed(int32_t viewId) override;
    void onOwnerChanged(int32_t viewId, int32_t controller) override;
    void onRpc(int32_t viewId, const std::string& method, int32_t sender, const NetArray& args) override;
    void onState(int32_t viewId, int32_t seq, const NetArray& values) override;

    template <class F> void notify(F&& f);
    bool startConnect(const std::string& region);
    void ensureRunner();
    engine::SceneObject* create(const ObjectInfo& o);
    engine::SceneObject* createNetworked(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation, bool roomObject);
    void materialise();
    void sendStreams();
    void retryPendingCalls();
    void dropCopies();

    engine::World* world_ = nullptr;
    NetworkSettings settings_;
    bool settingsLoaded_ = false;
    NetClient client_;
    std::string appId_, userId_, gameVersion_, nickname_, region_;
    bool creatingRoom_ = false;
    // After a lost connection the room's copies stay on screen while the seat is taken back.
    std::string heldRoom_;
    // Objects the room holds, by view id, and their live copies here.
    std::map<int32_t, ObjectInfo> known_;
    std::map<int32_t, std::weak_ptr<engine::Component>> views_;
    struct PendingCall { int32_t viewId; std::string method; NetArray args; };
    std::vector<PendingCall> pendingCalls_; // calls for views whose scene is still loading
    std::map<int32_t, int32_t> lastSeq_;
    int32_t streamSeq_ = 0;
    double lastStreamSend_ = -1;
    std::unique_ptr<ServerThread> ownServer_; // started here when nothing answered on this machine
    bool triedOwnServer_ = false;
    uint64_t badMessages_ = 0;

public:
    // The server carcity started inside itself, if any.
    bool hostsServer() const { return ownServer_ != nullptr; }
};

NetworkService& netOf(engine::World& world);
void registerNetworkTypes(engine::TypeRegistry& registry);

} // namespace network
