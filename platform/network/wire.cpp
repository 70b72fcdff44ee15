/*
 * Turns typed messages into bytes and back, with msgpack doing the packing of the fields. Sending
 * runs through pack(), which writes the header and then each value recursively, and the encode
 * functions differ only in how they report a message that is too long. Receiving runs through
 * decode(), which checks the header, unpacks under fixed limits, converts each field and compares
 * its kind with a table keyed by message type. That table is consulted for layout on arrival only,
 * so a sender must put its fields in the table's order itself. The property helpers convert
 * between key, value pairs and the flat array that messages carry.
 */
#include "platform/network/wire.h"

#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace network {

namespace {

using K = NetValue::Kind;

// Vectors and quaternions are msgpack extension values of their own types.
constexpr int8_t kExtVec3 = 1;
constexpr int8_t kExtQuat = 2;

// The name is a view, which is sound because the table fills it from string literals.
struct Schema {
    std::string_view name;
    std::vector<K> fields;
};

// Built once, on first use, and only read afterwards. A message type without a row here is refused
// by decode() and named "unknown" by typeName(), so a new type needs both its enum value and a
// row.
const std::unordered_map<uint8_t, Schema>& schemas() {
    static const std::unordered_map<uint8_t, Schema> table = [] {
        std::unordered_map<uint8_t, Schema> t;
        auto add = [&](MsgType m, std::string_view name, std::vector<K> f) { t[uint8_t(m)] = {name, std::move(f)}; };
        add(MsgType::Hello, "Hello", {K::String, K::String, K::String, K::String, K::String});
        add(MsgType::SetNickname, "SetNickname", {K::String});
        add(MsgType::JoinLobby, "JoinLobby", {});
        add(MsgType::LeaveLobby, "LeaveLobby", {});
        add(MsgType::CreateRoom, "CreateRoom", {K::String, K::Int, K::Int, K::Bool, K::Bool, K::Bool});
        add(MsgType::JoinRoom, "JoinRoom", {K::String});
        add(MsgType::JoinRandom, "JoinRandom", {});
        add(MsgType::Rejoin, "Rejoin", {K::String, K::Blob});
        add(MsgType::LeaveRoom, "LeaveRoom", {K::Bool});
        add(MsgType::SetRoomFlags, "SetRoomFlags", {K::Bool, K::Bool});
        add(MsgType::SetProps, "SetProps", {K::Array});
        add(MsgType::LoadScene, "LoadScene", {K::String});
        add(MsgType::Instantiate, "Instantiate", {K::Int, K::String, K::Vec3, K::Quat, K::Bool});
        add(MsgType::Destroy, "Destroy", {K::Int});
        add(MsgType::TakeOwnership, "TakeOwnership", {K::Int});
        add(MsgType::Rpc, "Rpc", {K::Int, K::String, K::Bool, K::Bool, K::Array});
        add(MsgType::State, "State", {K::Int, K::Int, K::Array});
        add(MsgType::JoinReserved, "JoinReserved", {K::Blob});
        add(MsgType::Welcome, "Welcome", {K::String, K::Int, K::Int});
        add(MsgType::Refused, "Refused", {K::Int, K::String});
        add(MsgType::LobbyJoined, "LobbyJoined", {});
        add(MsgType::LobbyLeft, "LobbyLeft", {});
        add(MsgType::RoomList, "RoomList", {K::Array});
        add(MsgType::OpFailed, "OpFailed", {K::Int, K::Int, K::String});
        add(MsgType::RoomJoined, "RoomJoined",
            {K::String, K::Int, K::Int, K::Bool, K::Bool, K::String, K::Int, K::Int, K::Blob, K::Array, K::Array});
        add(MsgType::PlayerEntered, "PlayerEntered", {K::Int, K::String, K::Bool, K::Array});
        add(MsgType::PlayerLeft, "PlayerLeft", {K::Int, K::Bool});
        add(MsgType::MasterSwitched, "MasterSwitched", {K::Int});
        add(MsgType::PlayerProps, "PlayerProps", {K::Int, K::Array});
        add(MsgType::RoomFlags, "RoomFlags", {K::Bool, K::Bool});
        add(MsgType::SceneLoad, "SceneLoad", {K::String});
        add(MsgType::Instantiated, "Instantiated", {K::Int, K::String, K::Int, K::Int, K::Bool, K::Vec3, K::Quat});
        add(MsgType::Destroyed, "Destroyed", {K::Int});
        add(MsgType::OwnerChanged, "OwnerChanged", {K::Int, K::Int});
        add(MsgType::RpcCall, "RpcCall", {K::Int, K::String, K::Int, K::Array});
        add(MsgType::StateUpdate, "StateUpdate", {K::Int, K::Int, K::Array});
        add(MsgType::Stats, "Stats", {K::Int, K::Int});
        add(MsgType::LeftRoom, "LeftRoom", {});
        add(MsgType::PlayerRenamed, "PlayerRenamed", {K::Int, K::String});
        add(MsgType::Redirect, "Redirect", {K::String, K::String, K::Int, K::Blob, K::Blob});
        add(MsgType::RoomState, "RoomState", {K::Array, K::Array});
        return t;
    }();
    return table;
}

// Always a msgpack float32: the packer would write whole-number floats as integers, so 2.0 would
// arrive as an int and 2^31 or more would not decode at all.
void packFloat32(msgpack::sbuffer& out, float f) {
    // The bits go out highest byte first, as msgpack requires: 2.0f is 0x40000000 and becomes ca
    // 40 00 00 00.
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const char b[5] = {char(0xca), char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
    out.write(b, sizeof b);
}

// `p` must write to `out`: floats go straight into the buffer while everything else goes through
// the packer, and the bytes have to land in one sequence.
void packValue(msgpack::sbuffer& out, msgpack::packer<msgpack::sbuffer>& p, const NetValue& value) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, int32_t>) p.pack_int32(x);
            else if constexpr (std::is_same_v<T, float>) packFloat32(out, x);
            else if constexpr (std::is_same_v<T, bool>) x ? p.pack_true() : p.pack_false();
            else if constexpr (std::is_same_v<T, std::string>) { p.pack_str(uint32_t(x.size())); p.pack_str_body(x.data(), uint32_t(x.size())); }
            else if constexpr (std::is_same_v<T, glm::vec3>) {
                float f[3] = {x.x, x.y, x.z};
                // The components are copied in the machine's own byte order, unlike a plain float,
                // and readValue copies them back the same way. A vector takes 15 bytes: 3 of
                // extension header and 12 of floats.
                p.pack_ext(sizeof f, kExtVec3);
                p.pack_ext_body(reinterpret_cast<const char*>(f), sizeof f);
            } else if constexpr (std::is_same_v<T, glm::quat>) {
                // The wire order is x, y, z, w, but glm's constructor takes w first, so readValue
                // has to reorder them.
                float f[4] = {x.x, x.y, x.z, x.w};
                p.pack_ext(sizeof f, kExtQuat);
                p.pack_ext_body(reinterpret_cast<const char*>(f), sizeof f);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                p.pack_bin(uint32_t(x.size()));
                p.pack_bin_body(reinterpret_cast<const char*>(x.data()), uint32_t(x.size()));
            } else {
                p.pack_array(uint32_t(x.size()));
                for (const NetValue& item : x) packValue(out, p, item);
            }
        },
        value.v);
}

// Raised while a message is being read and caught in decode(), which turns it into the error text.
struct WireError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// NaN fails the first test because it never equals itself; an infinity passes that but fails the
// second, since infinity minus infinity is NaN.
bool finite(float f) { return f == f && f - f == 0; }

// Copies everything out of the msgpack object, so the result stays valid after the unpacked
// message is released. Throws WireError for a value that NetValue cannot hold.
NetValue readValue(const msgpack::object& o) {
    switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
        // Compared in 64 bits before narrowing: 2147483647 passes, while 2147483648 is refused
        // instead of wrapping to a negative number.
        if (o.via.u64 > uint64_t(INT32_MAX)) throw WireError("integer out of 32-bit range");
        return int32_t(o.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        if (o.via.i64 < int64_t(INT32_MIN)) throw WireError("integer out of 32-bit range");
        return int32_t(o.via.i64);
    case msgpack::type::FLOAT32: {
        // msgpack keeps a float32 widened in its double member, so narrowing it gives back the
        // sent value. A float64 is a separate type and ends in the default case.
        const float f = float(o.via.f64);
        if (!finite(f)) throw WireError("float is not finite");
        return f;
    }
    case msgpack::type::BOOLEAN: return o.via.boolean;
    case msgpack::type::STR: return std::string(o.via.str.ptr, o.via.str.size);
    case msgpack::type::BIN: return Bytes(o.via.bin.ptr, o.via.bin.ptr + o.via.bin.size);
    case msgpack::type::EXT: {
        float f[4];
        const int8_t kind = o.via.ext.type();
        const size_t n = kind == kExtVec3 ? 3 : kind == kExtQuat ? 4 : 0;
        // The size must match exactly, 12 bytes for a vector and 16 for a quaternion; this also
        // keeps the copy below within `f`.
        if (n == 0 || o.via.ext.size != n * sizeof(float)) throw WireError("unknown extension value");
        std::memcpy(f, o.via.ext.data(), n * sizeof(float));
        for (size_t i = 0; i < n; ++i)
            if (!finite(f[i])) throw WireError("vector component is not finite");
        if (n == 3) return glm::vec3(f[0], f[1], f[2]);
        return glm::quat(f[3], f[0], f[1], f[2]);
    }
    case msgpack::type::ARRAY: {
        NetArray a;
        a.reserve(o.via.array.size);
        // The recursion is bounded because decode() unpacks with a nesting limit.
        for (uint32_t i = 0; i < o.via.array.size; ++i) a.push_back(readValue(o.via.array.ptr[i]));
        return a;
    }
    default: throw WireError("value of an unsupported msgpack type");
    }
}

} // namespace

const char* kindName(NetValue::Kind k) {
    // Indexed by kind, so the order must follow NetValue::Kind, which in turn must follow the
    // alternatives of the variant.
    static const char* names[] = {"int", "float", "bool", "string", "vector", "quaternion", "bytes", "array"};
    return names[k];
}

std::string_view typeName(MsgType t) {
    auto it = schemas().find(uint8_t(t));
    return it == schemas().end() ? std::string_view("unknown") : it->second.name;
}

namespace {
// The message's bytes, however long.
msgpack::sbuffer pack(const Message& m) {
    msgpack::sbuffer buffer;
    buffer.write(reinterpret_cast<const char*>(&kWireVersion), 1);
    const uint8_t type = uint8_t(m.type);
    buffer.write(reinterpret_cast<const char*>(&type), 1);
    msgpack::packer<msgpack::sbuffer> p(buffer);
    p.pack_array(uint32_t(m.fields.size()));
    for (const NetValue& v : m.fields) packValue(buffer, p, v);
    return buffer;
}
} // namespace

Bytes encode(const Message& m) {
    const msgpack::sbuffer buffer = pack(m);
    // The limit counts the whole message, its two header bytes included, just as decode() counts
    // it; exactly kMaxMessageBytes still goes out.
    if (buffer.size() > kMaxMessageBytes) throw std::length_error(std::string(typeName(m.type)) + " message too long to send");
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

Bytes encode(MsgType type, NetArray fields) { return encode(Message{type, std::move(fields)}); }

std::optional<Bytes> tryEncode(MsgType type, NetArray fields) {
    const msgpack::sbuffer buffer = pack(Message{type, std::move(fields)});
    if (buffer.size() > kMaxMessageBytes) return std::nullopt;
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Packs the value for real and measures it, so nested items and their headers count: the int 5
// takes 1 byte, a float 5, and the string "abc" 4.
size_t encodedSize(const NetValue& v) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> p(buffer);
    packValue(buffer, p, v);
    return buffer.size();
}

Decoded decode(const uint8_t* data, size_t size) {
    Decoded out;
    // The shortest message is three bytes: version, type and the single byte of an empty field
    // array.
    if (size < 3) { out.error = "message shorter than its header"; return out; }
    if (size > kMaxMessageBytes) { out.error = "message longer than " + std::to_string(kMaxMessageBytes) + " bytes"; return out; }
    if (data[0] != kWireVersion) { out.error = "wire version " + std::to_string(data[0]) + ", expected " + std::to_string(kWireVersion); return out; }
    auto schema = schemas().find(data[1]);
    if (schema == schemas().end()) { out.error = "unknown message type " + std::to_string(data[1]); return out; }
    try {
        // In order, the limits are array items, map entries, string, binary and extension bytes,
        // and depth. They apply on arrival, whereas encode() checks only the total length, so a
        // sender has to keep its arrays and strings within them itself.
        const msgpack::unpack_limit limit(kMaxArrayItems, 0, kMaxStringBytes, kMaxStringBytes, 32, kMaxNesting);
        size_t offset = 0;
        const char* body = reinterpret_cast<const char*>(data + 2);
        msgpack::object_handle handle = msgpack::unpack(body, size - 2, offset, nullptr, nullptr, limit);
        // Unpacking stops after the first complete value, so the offset shows whether anything
        // follows it.
        if (offset != size - 2) throw WireError("bytes after the message");
        const msgpack::object& root = handle.get();
        if (root.type != msgpack::type::ARRAY) throw WireError("fields are not an array");
        const auto& want = schema->second.fields;
        if (root.via.array.size != want.size())
            throw WireError(std::to_string(root.via.array.size) + " fields, expected " + std::to_string(want.size()));
        Message m{MsgType(data[1]), {}};
        m.fields.reserve(want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            NetValue v = readValue(root.via.array.ptr[i]);
            // Kinds must match exactly here: an int is not taken for a float, as checkArguments()
            // would allow. For an array field only the outer kind is checked, so whoever reads the
            // message must check the items.
            if (v.kind() != want[i])
                throw WireError("field " + std::to_string(i) + " is " + kindName(v.kind()) + ", expected " + kindName(want[i]));
            m.fields.push_back(std::move(v));
        }
        // Set only once every field has passed, so a result holds either a whole message or an
        // error, never a partial message.
        out.message = std::move(m);
    } catch (const std::exception& e) {
        out.error = std::string(schema->second.name) + ": " + e.what();
    }
    return out;
}

// The pairs ("color", 3) and ("ready", true) become the four items "color", 3, "ready", true.
NetArray propsToWire(const Props& props) {
    NetArray a;
    for (const auto& [k, v] : props) {
        a.push_back(k);
        a.push_back(v);
    }
    return a;
}

Props propsFromWire(const NetArray& a) {
    // An even length is what makes reading a[i + 1] valid in the loop below.
    if (a.size() % 2) throw std::invalid_argument("properties are not key, value pairs");
    Props p;
    for (size_t i = 0; i < a.size(); i += 2) {
        if (a[i].kind() != NetValue::String) throw std::invalid_argument("a property key is not a string");
        p.emplace_back(a[i].s(), a[i + 1]);
    }
    return p;
}

// Existing keys keep their place and new ones go to the end; nothing is removed. Merging ("a", 5)
// and ("c", 1) into ("a", 1), ("b", 2) gives ("a", 5), ("b", 2), ("c", 1). If a key occurs twice
// in the changes, the later value wins.
void mergeProps(Props& into, const Props& changes) {
    for (const auto& change : changes) {
        auto it = std::find_if(into.begin(), into.end(), [&](const auto& kv) { return kv.first == change.first; });
        if (it == into.end()) into.push_back(change);
        else it->second = change.second;
    }
}

} // namespace network
