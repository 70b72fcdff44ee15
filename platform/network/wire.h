#pragma once
// The wire format between carcity and carcity-server. A message is two raw header bytes (the
// format version and the message type) followed by one msgpack array of typed fields. Every
// message type has a fixed field layout (its schema); decode() checks the version, the type,
// the length, the msgpack limits and the layout, and refuses anything else.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace network {

inline constexpr uint8_t kWireVersion = 2;
// Bigger messages are refused on arrival, and never sent.
inline constexpr size_t kMaxMessageBytes = 16 * 1024;
inline constexpr size_t kMaxStringBytes = 2048;
inline constexpr size_t kMaxArrayItems = 256;
inline constexpr size_t kMaxNesting = 6;

// ENet channels: ordered room traffic (operations, objects, remote calls), ordered lobby traffic
// (room lists, statistics), and the unreliable sequenced state streams.
enum Channel : uint8_t { kRoomChannel = 0, kLobbyChannel = 1, kStateChannel = 2, kChannelCount = 3 };

using Bytes = std::vector<uint8_t>;
struct NetValue;
using NetArray = std::vector<NetValue>;

// A typed value: 32-bit int and float, bool, string, vector, quaternion, bytes, or an array.
struct NetValue {
    std::variant<int32_t, float, bool, std::string, glm::vec3, glm::quat, Bytes, NetArray> v;
    enum Kind { Int, Float, Bool, String, Vec3, Quat, Blob, Array };
    Kind kind() const { return Kind(v.index()); }
    NetValue() : v(int32_t(0)) {}
    template <class T> NetValue(T x) : v(std::move(x)) {}
    NetValue(const char* s) : v(std::string(s)) {}
    NetValue(int x) : v(int32_t(x)) {}

    int32_t i() const { return std::get<int32_t>(v); }
    float f() const { return std::get<float>(v); }
    bool b() const { return std::get<bool>(v); }
    const std::string& s() const { return std::get<std::string>(v); }
    const glm::vec3& v3() const { return std::get<glm::vec3>(v); }
    const glm::quat& q() const { return std::get<glm::quat>(v); }
    const Bytes& bytes() const { return std::get<Bytes>(v); }
    const NetArray& a() const { return std::get<NetArray>(v); }
    friend bool operator==(const NetValue&, const NetValue&) = default;
};

const char* kindName(NetValue::Kind k);

enum class MsgType : uint8_t {
    // client to server
    Hello = 1,        // appId, gameVersion, nickname, userId, region
    SetNickname,      // nickname
    JoinLobby,        //
    LeaveLobby,       //
    CreateRoom,       // name, maxPlayers, playerTtlMs, open, visible, joinOrCreate
    JoinRoom,         // name
    JoinRandom,       //
    Rejoin,           // room, token
    LeaveRoom,        // inactive
    SetRoomFlags,     // open, visible
    SetProps,         // props: [key, value, key, value ...]
    LoadScene,        // scene
    Instantiate,      // viewId, path, position, rotation, roomObject
    Destroy,          // viewId
    TakeOwnership,    // viewId
    Rpc,              // viewId, method, toOthers, buffered, args
    State,            // viewId, seq, values
    JoinReserved,     // token: takes the seat another node of the cluster reserved here
    // server to client
    Welcome = 64,     // region, playersOnline, roomsOnline
    Refused,          // code, message (the connection then closes)
    LobbyJoined,      //
    LobbyLeft,        //
    RoomList,         // rooms: [[name, players, maxPlayers, open, visible, removed] ...]
    OpFailed,         // operation (MsgType), code, message
    RoomJoined,       // name, maxPlayers, ttlMs, open, visible, scene, master, localNumber, token, players, objects
    PlayerEntered,    // player: number, nickname, active, props
    PlayerLeft,       // number, inactive
    MasterSwitched,   // number
    PlayerProps,      // number, props
    RoomFlags,        // open, visible
    SceneLoad,        // scene
    Instantiated,     // viewId, path, creator, controller, roomObject, position, rotation
    Destroyed,        // viewId
    OwnerChanged,     // viewId, controller
    RpcCall,          // viewId, method, sender, args
    StateUpdate,      // viewId, seq, values
    Stats,            // playersOnline, roomsOnline
    LeftRoom,         //
    PlayerRenamed,    // number, nickname
    Redirect,         // room, host (empty: the same), port, serverKey, token: the room lives on another node
    RoomState,        // players, objects: a part of a room's state that RoomJoined then completes
};

std::string_view typeName(MsgType t);

struct Message {
    MsgType type{};
    NetArray fields;
    const NetValue& operator[](size_t i) const { return fields[i]; }
};

// Return codes of refusals (Refused, OpFailed).
enum ReturnCode : int32_t {
    kWrongVersion = 1, kBadRegion, kServerFull, kNotInRoom, kAlreadyInRoom, kRoomExists, kRoomNotFound,
    kRoomFull, kRoomClosed, kNoRandomRoom, kNotMaster, kNotController, kBadToken, kBadView, kBadArgument,
    kRateLimited, kNotConnected, kDirectoryDown,
    kServerBusy, // the server is behind with its traffic and takes no new rooms or players for now
};

// Throws std::length_error when the message would be longer than kMaxMessageBytes.
Bytes encode(const Message& m);
Bytes encode(MsgType type, NetArray fields);
// Nothing when the message would be too long to send.
std::optional<Bytes> tryEncode(MsgType type, NetArray fields);
// The bytes one value takes inside a message.
size_t encodedSize(const NetValue& v);

// The decoded message, or the reason it was refused.
struct Decoded {
    std::optional<Message> message;
    std::string error;
};
Decoded decode(const uint8_t* data, size_t size);

// A networked object as the room keeps it and the wire carries it.
struct ObjectInfo {
    int32_t viewId = 0;
    std::string path;
    int32_t creator = 0, controller = 0;
    bool roomObject = false;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

// Player properties travel as a flat array of key, value pairs with string keys.
using Props = std::vector<std::pair<std::string, NetValue>>;
NetArray propsToWire(const Props& props);
// Throws std::invalid_argument for an odd length or a key that is not a string.
Props propsFromWire(const NetArray& a);
// Sets or replaces key in props.
void mergeProps(Props& into, const Props& changes);

} // namespace network
