#pragma once
// The client side of the room server's protocol, with no engine in it: connection, lobby,
// rooms, players, and the object, call and stream messages, delivered to a ClientListener from
// service(). The game's NetworkService (network_service.h) stands on it; tests and the load
// benchmark use it directly.
#include "carcity/version.h"
#include "platform/network/secure_channel.h"
#include "platform/network/wire.h"

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace network {

enum class ClientState {
    Disconnected, Connecting, Authenticating, ConnectedToMaster, JoiningLobby, JoinedLobby, Joining, Joined, Leaving, Disconnecting
};
const char* stateName(ClientState s);

struct ConnectSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 7777;
    std::string appId = "carcity", gameVersion = carcity::kGameVersion;
    std::string nickname, userId;
    std::string region = "eu";
    // The server's long-term public key: the client talks to that server only.
    std::optional<Key> serverKey;
    // The local address to send from; empty: any (tests of limits per address use another).
    std::string bindAddress;
};

struct RoomInfo {
    std::string name;
    int players = 0, maxPlayers = 0;
    bool open = true, visible = true, removed = false;
};

struct PlayerInfo {
    int32_t number = 0;
    std::string nickname;
    bool active = true;
    Props props;
    const NetValue* prop(std::string_view key) const;
};

struct RoomOptions {
    int maxPlayers = 0;    // 0: the server's default
    int playerTtlMs = -1;  // -1: the server's default
    bool open = true, visible = true;
};

struct JoinedRoom {
    std::string name;
    int maxPlayers = 0, ttlMs = 0;
    bool open = true, visible = true;
    std::string scene;
    int32_t master = 0, localNumber = 0;
    std::map<int32_t, PlayerInfo> players;
    bool isMaster() const { return master != 0 && master == localNumber; }
};

// Everything the server tells a client. Default bodies do nothing.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(const std::string& cause) {}
    virtual void onJoinedLobby() {}
    virtual void onLeftLobby() {}
    virtual void onRoomList(const std::vector<RoomInfo>& changed) {}
    virtual void onOperationFailed(MsgType op, int code, const std::string& message) {}
    // The room's objects as they stand; buffered calls follow as onRpc.
    virtual void onJoinedRoom(const std::vector<ObjectInfo>& objects) {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEntered(const PlayerInfo& p) {}
    virtual void onPlayerLeft(const PlayerInfo& p, bool inactive) {}
    virtual void onMasterSwitched(int32_t number) {}
    virtual void onPlayerProps(const PlayerInfo& p, const Props& changed) {}
    virtual void onRoomFlags() {}
    virtual void onSceneLoad(const std::string& scene) {}
    virtual void onInstantiated(const ObjectInfo& o) {}
    virtual void onDestroyed(int32_t viewId) {}
    virtual void onOwnerChanged(int32_t viewId, int32_t controller) {}
    virtual void onRpc(int32_t viewId, const std::string& method, int32_t sender, const NetArray& args) {}
    virtual void onState(int32_t viewId, int32_t seq, const NetArray& values) {}
};

// What the server's traffic did to the client, in the order the client took it in: a replay
// recorder keeps it (TrafficTap) and plays it back in place of a server (TrafficFeed). Events
// are numbered by the service() call that took them in.
enum class TrafficEvent : uint8_t { Connected = 1, Received = 2, Lost = 3 };

struct TrafficItem {
    TrafficEvent event = TrafficEvent::Received;
    Bytes bytes;                 // Received: the opened message
    std::string cause, refusal;  // Lost: what the listener is told, and the refusal it leaves
};

class TrafficTap {
public:
    virtual ~TrafficTap() = default;
    virtual void traffic(uint64_t serviceCall, const TrafficItem& item) = 0;
};

class TrafficFeed {
public:
    virtual ~TrafficFeed() = default;
    // The next event of this service call; false when it has no more.
    virtual bool next(uint64_t serviceCall, TrafficItem& out) = 0;
};

class NetClient {
public:
    explicit NetClient(ClientListener* listener = nullptr);
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;
    void setListener(ClientListener* l) { listener_ = l; }
    void setTap(TrafficTap* tap) { tap_ = tap; }
    // With a feed the client opens no socket and sends nothing: what the server said comes from it.
    void setFeed(TrafficFeed* feed) { feed_ = feed; }
    bool replaying() const { return feed_ != nullptr; }

    // Starts connecting; false (and nothing changes) unless disconnected or the host is unknown.
    bool connect(const ConnectSettings& settings);
    // Says goodbye: the room is left for good.
    void disconnect();
    // Connects again with the last settings and, once in, takes back the seat of the room it
    // was in with its token. False when there is no seat to take back.
    bool reconnectAndRejoin();
    // Takes back the seat left as an inactive player, while still connected. False when there
    // is none to take back.
    bool rejoin();
    // Handles traffic; waits at most waitMs for the first message.
    void service(int waitMs = 0);

    // ---- faults, for tests: the connection dies without a goodbye; a share of the datagrams
    // that arrive (and of the state updates sent) is lost; traffic both ways is held back.
    void drop();
    void setLoss(double percent) { lossPercent_ = percent; }
    void setLag(int ms) { lagMs_ = ms; }
    double lossPercent() const { return lossPercent_; }
    int lagMs() const { return lagMs_; }

    // ---- operations
    void setNickname(const std::string& nickname);
    void joinLobby();
    void leaveLobby();
    void createRoom(const std::string& name, const RoomOptions& options, bool joinIfExists = false);
    void joinRoom(const std::string& name);
    void joinRandomRoom();
    void leaveRoom(bool becomeInactive);
    void setRoomFlags(bool open, bool visible);
    void setProps(const Props& changes);
    void loadScene(const std::string& scene);
    void instantiate(const ObjectInfo& o);
    void destroy(int32_t viewId);
    void takeOwnership(int32_t viewId);
    void rpc(int32_t viewId, const std::string& method, bool toOthersOnly, bool buffered, const NetArray& args);
    void sendState(int32_t viewId, int32_t seq, const NetArray& values);
    // Raw bytes on a channel, as they are: the fuzz test's way in.
    void sendRaw(const Bytes& bytes, uint8_t channel, bool reliable);

    // ---- what the client knows
    ClientState state() const { return state_; }
    bool connected() const { return state_ >= ClientState::ConnectedToMaster && state_ <= ClientState::Leaving; }
    bool inLobby() const { return state_ == ClientState::JoinedLobby; }
    bool inRoom() const { return room_.has_value() && state_ == ClientState::Joined; }
    const std::optional<JoinedRoom>& room() const { return room_; }
    const std::map<std::string, RoomInfo>& rooms() const { return rooms_; }
    const ConnectSettings& settings() const { return settings_; }
    int playersOnline() const { return playersOnline_; }
    int roomsOnline() const { return roomsOnline_; }
    const std::string& region() const { return region_; }
    const std::string& lastRefusal() const { return lastRefusal_; }
    // The room whose seat this client may still take back (after a lost connection, or a
    // leave as an inactive player), or "".
    const std::string& seatRoom() const { return rejoinToken_.empty() ? kNoSeat : rejoinRoom_; }
    // Packets from the server that did not open or came again, dropped.
    uint64_t droppedPackets() const { return droppedPackets_; }
    // The next free view id of this player's block (view_ids.h).
    int32_t allocateViewId();

private:
    static inline const std::string kNoSeat;
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        uint8_t channel;
        bool reliable;
        Bytes bytes;
    };
    void send(MsgType type, NetArray fields, uint8_t channel = 0);
    void transmit(const Bytes& bytes, uint8_t channel, bool reliable);
    void receive(const uint8_t* data, size_t size);
    void report(const TrafficItem& item);
    void serviceFromFeed();
    void dispatch(const Message& m);
    void lost(const std::string& cause);
    void closeHost();
    PlayerInfo playerFromWire(const NetValue& v) const;

    ClientListener* listener_;
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    ClientState state_ = ClientState::Disconnected;
    ConnectSettings settings_;
    std::optional<JoinedRoom> room_;
    std::map<std::string, RoomInfo> rooms_;
    int playersOnline_ = 0, roomsOnline_ = 0;
    std::string region_, lastRefusal_;
    // The seat to take back after a lost connection.
    std::string rejoinRoom_;
    Bytes rejoinToken_;
    bool rejoinPending_ = false;
    bool leavingInactive_ = false;
    // A room on another node of the cluster: the seat reserved there, taken once connected.
    Bytes handOverToken_;
    void handOver(const Message& m);
    // Parts of the room's state that came before its RoomJoined.
    NetArray joiningPlayers_, joiningObjects_;
    int32_t viewCounter_ = 0;
    double lossPercent_ = 0;
    int lagMs_ = 0;
    std::optional<PacketCipher> cipher_;
    bool answered_ = false;       // the server's answer came: the keys are this session's own
    uint64_t droppedPackets_ = 0;
    std::deque<Delayed> outgoing_, incoming_;
    std::mt19937 random_{12345};
    std::chrono::steady_clock::time_point disconnectDeadline_{};
    TrafficTap* tap_ = nullptr;
    TrafficFeed* feed_ = nullptr;
    uint64_t serviceCalls_ = 0;

    friend int interceptIncoming(_ENetHost*, _ENetEvent*);
};

} // namespace network
