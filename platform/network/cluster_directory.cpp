/*
 * Keeps a directory of nodes, rooms and seats in Redis, so that separate processes can find each
 * other. publish() is the heartbeat: it rewrites this node's records with a time limit and renews
 * its room names, and read() gathers what all nodes have published. A seat is held under a token
 * by reserve() or reserveNew() and consumed by takeReservation(); steps that must not interleave
 * with other nodes run as Lua scripts inside Redis. Every call goes through pipeline() on one
 * hiredis context, which reconnects when needed, so calls on the same directory must not overlap.
 */
#include "platform/network/cluster_directory.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <charconv>
#include <sstream>

namespace network {

namespace {

const std::string kPrefix = "carcity:";
std::string nodesKey() { return kPrefix + "nodes"; }
std::string nodeKey(const std::string& id) { return kPrefix + "node:" + id; }
std::string roomsKey(const std::string& id) { return kPrefix + "rooms:" + id; }
std::string nameKey(const std::string& region, const std::string& name) { return kPrefix + "room:" + region + ":" + name; }
// A sorted set of seat tokens, scored by the millisecond at which each runs out. kTake rebuilds
// this key from its prefix argument and the seat's "region/name" text, so a change of layout here
// has to be made there and in takeReservation() too.
std::string reservedKey(const std::string& region, const std::string& name) { return kPrefix + "reserved:" + region + ":" + name; }
std::string seatKey(const std::string& token) { return kPrefix + "seat:" + token; }
std::string createKey(const std::string& token) { return kPrefix + "create:" + token; }

// A name stays this node's while it beats; one that lapsed and was taken by another stays lost.
const char* const kKeepNames = R"(
for i, k in ipairs(KEYS) do
  local v = redis.call('GET', k)
  if not v or v == ARGV[1] then redis.call('SET', k, ARGV[1], 'EX', ARGV[2]) end
end
return 0)";

// Compare and delete in one script: had the name lapsed and been claimed by another node, a plain
// DEL would take it from its new owner.
const char* const kRelease = R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0)";

// Reserved seats count against the room until they are taken or run out.
const char* const kReserve = R"(
if redis.call('EXISTS', KEYS[1]) == 0 then return 'gone' end
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
if tonumber(ARGV[3]) + redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[4]) then return 'full' end
redis.call('ZADD', KEYS[2], now + tonumber(ARGV[2]) * 1000, ARGV[1])
redis.call('PEXPIRE', KEYS[2], tonumber(ARGV[2]) * 1000)
redis.call('SET', KEYS[3], ARGV[5], 'EX', ARGV[2])
return 'ok')";

// A room's name claimed for the node that will make it, with its creator's seat held there.
const char* const kReserveNew = R"(
if not redis.call('SET', KEYS[1], ARGV[1], 'NX', 'EX', ARGV[2]) then return 0 end
redis.call('SET', KEYS[2], ARGV[3], 'EX', ARGV[4])
redis.call('SET', KEYS[3], ARGV[5], 'EX', ARGV[4])
return 1)";

// A seat is taken once: the token goes, and so does its hold on the room, in one round trip.
const char* const kTake = R"(
local v = redis.call('GET', KEYS[1])
if not v then return false end
redis.call('DEL', KEYS[1])
local slash = string.find(v, '/', 1, true)
if slash then redis.call('ZREM', ARGV[1] .. string.sub(v, 1, slash - 1) .. ':' .. string.sub(v, slash + 1), ARGV[2]) end
local c = redis.call('GET', KEYS[2])
if c then redis.call('DEL', KEYS[2]) end
return {v, c})";

// Counts only scores later than now; the "(" makes the bound exclusive, matching kReserve, which
// drops scores up to and including now. Nothing is removed here, so lapsed tokens may still sit in
// the set without being counted.
const char* const kPending = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
return redis.call('ZCOUNT', KEYS[1], '(' .. now, '+inf'))";

} // namespace

RedisUrl parseRedisUrl(const std::string& text) {
    const std::string scheme = "redis://";
    if (text.rfind(scheme, 0) != 0) throw std::invalid_argument("a Redis URL is redis://[:PASSWORD@]HOST[:PORT][/DB], got a text without redis://");
    RedisUrl u;
    std::string rest = text.substr(scheme.size());
    // The last @ ends the password, so the password may itself contain @ or a slash; the database
    // and port are looked for only in what follows.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        std::string auth = rest.substr(0, at);
        // Anything before the first colon is dropped: ":PASSWORD" and "user:PASSWORD" both give
        // PASSWORD, and a text without a colon is the password as a whole.
        if (const auto colon = auth.find(':'); colon != std::string::npos) auth = auth.substr(colon + 1);
        u.password = auth;
        rest = rest.substr(at + 1);
    }
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        auto [end, error] = std::from_chars(db.data(), db.data() + db.size(), u.db);
        if (!db.empty() && (error != std::errc() || end != db.data() + db.size() || u.db < 0))
            throw std::invalid_argument("the database of a Redis URL is a whole number, got \"" + db + "\"");
        rest = rest.substr(0, slash);
    }
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        int p = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), p);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
            throw std::invalid_argument("the port of a Redis URL is a number from 1 to 65535, got \"" + port + "\"");
        u.port = uint16_t(p);
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) throw std::invalid_argument("a Redis URL names a host");
    u.host = rest;
    return u;
}

// An owned copy of a hiredis reply, nested arrays included, so send() can free the original at
// once and callers have nothing to release.
struct ClusterDirectory::Reply {
    int type = 0;
    long long integer = 0;
    std::string str;
    std::vector<Reply> elements;
    static Reply from(const redisReply* r) {
        Reply out;
        out.type = r->type;
        out.integer = r->integer;
        // Copied by length because a reply may hold zero bytes; str is null for replies without
        // text, such as integers and arrays.
        if (r->str) out.str.assign(r->str, r->len);
        for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(from(r->element[i]));
        return out;
    }
    bool nil() const { return type == REDIS_REPLY_NIL; }
};

// Connects straight away, so an unreachable Redis shows up as a DirectoryError from the
// constructor.
ClusterDirectory::ClusterDirectory(const RedisUrl& url, NodeInfo self, int timeoutMs)
    : RoomDirectory(std::move(self)), url_(url), timeoutMs_(timeoutMs) {
    connect();
}

ClusterDirectory::~ClusterDirectory() {
    if (context_) redisFree(context_);
}

void ClusterDirectory::connect() {
    if (context_) redisFree(context_);
    // Whole seconds plus the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
    const timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    context_ = redisConnectWithTimeout(url_.host.c_str(), url_.port, timeout);
    if (!context_ || context_->err) {
        // The error text lives inside the context, so it is copied before the context is freed.
        const std::string why = context_ ? context_->errstr : "out of memory";
        if (context_) redisFree(context_);
        // Left null so that the destructor does not free it again and the next pipeline() knows it
        // has to connect.
        context_ = nullptr;
        throw DirectoryError("cannot reach Redis at " + url_.where() + ": " + why);
    }
    // The timeout given at connecting covers only the connection itself; this one bounds the wait
    // for each later read and write.
    redisSetTimeout(context_, timeout);
    // Login and chosen database belong to the connection, so they are repeated after every
    // reconnect. These commands pass through pipeline() themselves, which finds the new context
    // healthy and does not connect again.
    if (!url_.password.empty()) command({"AUTH", url_.password});
    if (url_.db != 0) command({"SELECT", std::to_string(url_.db)});
}

// Sends all commands in one go and returns one reply for each, in the same order. Throws
// DirectoryError when the connection fails or Redis answers a command with an error.
std::vector<ClusterDirectory::Reply> ClusterDirectory::pipeline(const std::vector<std::vector<std::string>>& commands) {
    const bool fresh = !context_ || context_->err;
    if (fresh) connect();
    try {
        return send(commands);
    } catch (const DirectoryError&) {
        // A connection that broke while idle (Redis restarted) is tried once more, afresh; one
        // that timed out is not, so a stopped Redis costs one wait, not two.
        const bool broken = context_ && (context_->err == REDIS_ERR_EOF || (context_->err == REDIS_ERR_IO && (failedErrno_ == ECONNRESET || failedErrno_ == EPIPE)));
        // An error reply from Redis leaves context_->err at zero, so it is passed on here without
        // a retry, as is a failure on a connection opened by this very call.
        if (fresh || !broken) throw;
        connect();
        // The whole batch is sent again from its first command; a second failure goes to the
        // caller.
        return send(commands);
    }
}

std::vector<ClusterDirectory::Reply> ClusterDirectory::send(const std::vector<std::vector<std::string>>& commands) {
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        // Lengths are passed along with the pointers, so names with spaces or any other bytes
        // arrive as single arguments. hiredis formats the command into its own buffer, so these
        // arrays need only last for the call.
        for (const std::string& a : args) argv.push_back(a.data()), lengths.push_back(a.size());
        redisAppendCommandArgv(context_, int(argv.size()), argv.data(), lengths.data());
    }
    std::vector<Reply> out;
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // The first call writes out everything appended above and then waits; later ones pick up
        // the following replies.
        if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
            // Saved before the message is built, since string work may change errno; pipeline()
            // uses it to tell a broken connection from a timeout.
            failedErrno_ = errno;
            throw DirectoryError("Redis at " + url_.where() + " did not answer: " + (context_->errstr[0] ? context_->errstr : "no reply"));
        }
        auto* r = static_cast<redisReply*>(raw);
        out.push_back(Reply::from(r));
        freeReplyObject(r);
        if (out.back().type == REDIS_REPLY_ERROR) throw DirectoryError("Redis at " + url_.where() + ": " + out.back().str);
    }
    return out;
}

ClusterDirectory::Reply ClusterDirectory::command(const std::vector<std::string>& args) { return pipeline({args}).front(); }

// NX makes the claim fail with a nil reply when any node holds the name, this one included. A
// claim lasts kNodeTtlSeconds, so the room must then appear in publish() calls to keep it.
bool ClusterDirectory::claimRoom(const std::string& region, const std::string& name) {
    return !command({"SET", nameKey(region, name), self_.id, "NX", "EX", std::to_string(kNodeTtlSeconds)}).nil();
}

void ClusterDirectory::releaseRoom(const std::string& region, const std::string& name) {
    command({"EVAL", kRelease, "1", nameKey(region, name), self_.id});
    command({"DEL", reservedKey(region, name)});
}

// Empty when nobody holds the name or its holder stopped renewing it.
std::optional<std::string> ClusterDirectory::ownerOf(const std::string& region, const std::string& name) {
    Reply r = command({"GET", nameKey(region, name)});
    if (r.nil()) return std::nullopt;
    return r.str;
}

ClusterDirectory::Reservation ClusterDirectory::reserve(const std::string& region, const std::string& name, int players, int maxPlayers,
                                                        const std::string& token) {
    // After the count "3" come the three keys, then ARGV 1 to 5: token, lifetime, players,
    // maximum, room. With 6 players of 8 and one live hold, 6 + 1 is below 8 and the seat is
    // granted; the next request finds 6 + 2 and gets "full".
    const Reply r = command({"EVAL", kReserve, "3", nameKey(region, name), reservedKey(region, name), seatKey(token), token,
                             std::to_string(kReservationSeconds), std::to_string(players), std::to_string(maxPlayers), region + "/" + name});
    if (r.str == "ok") return Reservation::Reserved;
    return r.str == "full" ? Reservation::Full : Reservation::Gone;
}

bool ClusterDirectory::reserveNew(const std::string& region, const std::string& name, const std::string& node, const NewRoom& room,
                                  const std::string& token) {
    std::ostringstream settings;
    // Written in the order in which takeReservation() reads them back.
    settings << room.maxPlayers << ' ' << room.ttlMs << ' ' << room.open << ' ' << room.visible;
    // The name is stored under the id of the node that will make the room, so that node's own
    // publish() can renew it. When the name is already held the script stops before writing a
    // seat, and the result is false.
    return command({"EVAL", kReserveNew, "3", nameKey(region, name), seatKey(token), createKey(token), node, std::to_string(kNodeTtlSeconds),
                    region + "/" + name, std::to_string(kReservationSeconds), settings.str()})
               .integer == 1;
}

std::optional<Seat> ClusterDirectory::takeReservation(const std::string& token) {
    const Reply r = command({"EVAL", kTake, "2", seatKey(token), createKey(token), kPrefix + "reserved:", token});
    // The script returns false for an unknown, used or expired token, which arrives as nil.
    if (r.nil() || r.elements.empty()) return std::nullopt;
    const std::string& v = r.elements[0].str;
    // Split at the first slash, as kTake does: a room name may contain slashes, a region may not.
    const auto slash = v.find('/');
    if (slash == std::string::npos) return std::nullopt;
    Seat seat{v.substr(0, slash), v.substr(slash + 1), std::nullopt};
    // The second element is nil for a seat in a room that already existed; only reserveNew()
    // stores settings for the token.
    if (r.elements.size() > 1 && !r.elements[1].nil()) {
        std::istringstream in(r.elements[1].str);
        NewRoom room;
        in >> room.maxPlayers >> room.ttlMs >> room.open >> room.visible;
        if (in) seat.create = room;
    }
    return seat;
}

int ClusterDirectory::pendingReservations(const std::string& region, const std::string& name) {
    return int(command({"EVAL", kPending, "1", reservedKey(region, name)}).integer);
}

// Has to be repeated well within kNodeTtlSeconds, or this node's record and its claims on room
// names lapse.
void ClusterDirectory::publish(int players, const std::vector<LocalRoom>& rooms, bool busy) {
    self_.players = players;
    self_.rooms = int(rooms.size());
    self_.busy = busy;
    const std::string ttl = std::to_string(kNodeTtlSeconds);
    std::ostringstream info;
    // read() takes these fields in this order, split by spaces.
    info << self_.host << ' ' << self_.port << ' ' << keyToHex(self_.publicKey) << ' ' << players << ' ' << rooms.size() << ' ' << busy;
    std::vector<std::vector<std::string>> commands;
    commands.push_back({"SET", nodeKey(self_.id), info.str(), "EX", ttl});
    commands.push_back({"SADD", nodesKey(), self_.id});
    // Cleared first so that rooms closed since the last heartbeat do not linger in the hash.
    commands.push_back({"DEL", roomsKey(self_.id)});
    // HSET without fields is an error in Redis, so a node without rooms sends none of these
    // commands.
    if (!rooms.empty()) {
        std::vector<std::string> hset = {"HSET", roomsKey(self_.id)};
        // EVAL needs the number of keys up front: one name key per room, followed by the node id
        // and the lifetime as ARGV 1 and 2.
        std::vector<std::string> keep = {"EVAL", kKeepNames, std::to_string(rooms.size())};
        for (const LocalRoom& r : rooms) {
            hset.push_back(r.region + "/" + r.name);
            hset.push_back(std::to_string(r.players) + " " + std::to_string(r.maxPlayers) + " " + (r.open ? "1" : "0") + " " +
                           (r.visible ? "1" : "0"));
            keep.push_back(nameKey(r.region, r.name));
        }
        keep.push_back(self_.id);
        keep.push_back(ttl);
        commands.push_back(std::move(hset));
        // The DEL above also removed the old expiry, so it is set again each time.
        commands.push_back({"EXPIRE", roomsKey(self_.id), ttl});
        commands.push_back(std::move(keep));
    }
    pipeline(commands);
}

ClusterView ClusterDirectory::read() {
    ClusterView view;
    const Reply members = command({"SMEMBERS", nodesKey()});
    std::vector<std::vector<std::string>> commands;
    for (const Reply& m : members.elements) {
        // Two commands per member keep the replies in step: member i has its record at 2 * i and
        // its rooms at 2 * i + 1, so the third member uses replies 4 and 5.
        commands.push_back({"GET", nodeKey(m.str)});
        commands.push_back({"HGETALL", roomsKey(m.str)});
    }
    const std::vector<Reply> replies = pipeline(commands);
    std::vector<std::vector<std::string>> gone;
    for (size_t i = 0; i < members.elements.size(); ++i) {
        const std::string& id = members.elements[i].str;
        const Reply& info = replies[2 * i];
        if (info.nil()) {
            // The set of ids has no expiry of its own, so lapsed ids are dropped by readers; a
            // node that comes back adds itself again in publish().
            gone.push_back({"SREM", nodesKey(), id}); // its heartbeat lapsed: it is dead
            continue;
        }
        NodeInfo n;
        n.id = id;
        std::istringstream in(info.str);
        std::string keyHex;
        in >> n.host >> n.port >> keyHex >> n.players >> n.rooms;
        const auto key = keyFromHex(keyHex);
        if (!in || !key) continue; // not a node of ours
        n.publicKey = *key;
        int busy = 0;
        // Read after the validity check above, so a record without this last field still counts
        // and keeps the default.
        if (in >> busy) n.busy = busy != 0;
        view.players += n.players;
        view.roomCount += n.rooms;
        const Reply& rooms = replies[2 * i + 1];
        // HGETALL answers with a flat list of field, value, field, value, hence the step of two.
        for (size_t k = 0; k + 1 < rooms.elements.size(); k += 2) {
            const std::string& field = rooms.elements[k].str;
            const auto slash = field.find('/');
            if (slash == std::string::npos) continue;
            std::istringstream v(rooms.elements[k + 1].str);
            DirectoryRoom r;
            r.node = id;
            int open = 0, visible = 0;
            v >> r.players >> r.maxPlayers >> open >> visible;
            r.open = open != 0;
            r.visible = visible != 0;
            view.rooms[field.substr(0, slash)][field.substr(slash + 1)] = r;
        }
        view.nodes[id] = n;
    }
    if (!gone.empty()) pipeline(gone);
    return view;
}

// Gives up the names and then the node's records, so others need not wait for the time limit. A
// publish() after this would list the node again.
void ClusterDirectory::leave(const std::vector<LocalRoom>& rooms) {
    for (const LocalRoom& r : rooms) releaseRoom(r.region, r.name);
    pipeline({{"DEL", nodeKey(self_.id)}, {"DEL", roomsKey(self_.id)}, {"SREM", nodesKey(), self_.id}});
}

} // namespace network
