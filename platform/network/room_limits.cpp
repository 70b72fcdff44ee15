// What one address or connection may use up: connections, rooms, reserved seats, time to say
// Hello, half-open connects, player numbers and the bytes of buffered calls.
#include "platform/network/enet_setup.h"
#include "platform/network/room_server_state.h"

#include <algorithm>

namespace network {

namespace {
constexpr auto kHalfOpenLimit = std::chrono::seconds(2);
} // namespace

bool RoomServer::State::admit(Session& s) {
    std::lock_guard lock(process->limits);
    int& held = process->connectionsOf[s.address];
    if (held >= options.maxConnectionsPerAddress) {
        log(2, "refused a connection: its address holds " + std::to_string(held) + " already");
        s.peer->data = nullptr;
        enet_peer_disconnect_now(s.peer, kDisconnectTooMany);
        return false;
    }
    ++held;
    return true;
}

void RoomServer::State::released(const Session& s) {
    std::lock_guard lock(process->limits);
    auto it = process->connectionsOf.find(s.address);
    if (it != process->connectionsOf.end() && --it->second <= 0) process->connectionsOf.erase(it);
}

void RoomServer::State::sweepUnfinished(TimePoint now) {
    while (!awaitingHello.empty() && awaitingHello.front().first <= now) {
        const uint32_t id = awaitingHello.front().second;
        awaitingHello.pop_front();
        auto it = sessions.find(id);
        if (it == sessions.end() || it->second.greeted) continue;
        log(2, "closing connection " + std::to_string(id) + ": no Hello in time");
        ENetPeer* peer = it->second.peer;
        dropSession(it->second, false);
        enet_peer_disconnect_now(peer, 0);
    }
    // ENet holds a slot for every connect until it completes or times out: a burst of connects
    // that never complete would keep honest ones out for half a minute. The peer is told, so an
    // honest client whose connect was slowed by a storm of others tries again at once rather
    // than waiting out its own timeout.
    if (now - lastHalfOpenSweep < std::chrono::milliseconds(250)) return;
    lastHalfOpenSweep = now;
    size_t slot = 0;
    for (ENetHost* h : {host, door}) {
        if (!h) continue;
        halfOpenSince.resize(slot + h->peerCount);
        for (size_t i = 0; i < h->peerCount; ++i, ++slot) {
            ENetPeer& peer = h->peers[i];
            const bool halfOpen = peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
                                  peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
            if (!halfOpen) halfOpenSince[slot] = {};
            else if (halfOpenSince[slot] == TimePoint{}) halfOpenSince[slot] = now;
            else if (now - halfOpenSince[slot] >= kHalfOpenLimit) {
                halfOpenSince[slot] = {};
                enet_peer_disconnect_now(&peer, 0);
            }
        }
    }
}

bool RoomServer::State::mayCreateRoom(const Session& s) const {
    std::lock_guard lock(process->limits);
    auto it = process->roomsOf.find(s.address);
    return it == process->roomsOf.end() || it->second < options.maxRoomsPerAddress;
}

void RoomServer::State::roomMadeBy(Room& room, uint32_t address) {
    room.creatorAddress = address;
    std::lock_guard lock(process->limits);
    ++process->roomsOf[address];
}

void RoomServer::State::roomGone(const Room& room) {
    if (room.creatorAddress == 0) return;
    std::lock_guard lock(process->limits);
    auto it = process->roomsOf.find(room.creatorAddress);
    if (it != process->roomsOf.end() && --it->second <= 0) process->roomsOf.erase(it);
}

bool RoomServer::State::mayReserve(const Session& s, TimePoint now) {
    std::lock_guard lock(process->limits);
    auto& made = process->reservationsMade;
    while (!made.empty() && made.front().until <= now) made.pop_front();
    const auto held = std::count_if(made.begin(), made.end(), [&](const Process::HeldSeat& r) { return r.address == s.address; });
    return held < options.maxReservationsPerAddress;
}

void RoomServer::State::reservationMade(const Session& s, const std::string& token) {
    std::lock_guard lock(process->limits);
    process->reservationsMade.push_back({Clock::now() + std::chrono::seconds(RoomDirectory::kReservationSeconds), s.address, token});
}

void RoomServer::State::reservationTaken(const std::string& token) {
    std::lock_guard lock(process->limits);
    std::erase_if(process->reservationsMade, [&](const Process::HeldSeat& r) { return r.token == token; });
}

int32_t RoomServer::State::nextPlayerNumber(Room& room) {
    if (room.nextNumber < kMaxPlayerNumber) return room.nextNumber++;
    // Every number was given once: the lowest one that no player holds and that no object of
    // the room still uses for its view id.
    std::vector<bool> used(kMaxPlayerNumber, false);
    used[0] = true;
    for (const auto& [n, p] : room.players) used[size_t(n)] = true;
    for (const auto& [id, o] : room.objects)
        if (const int32_t owner = blockOwner(id); owner > 0 && owner < kMaxPlayerNumber) used[size_t(owner)] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? 0 : int32_t(free - used.begin());
}

void RoomServer::State::buffer(Room& room, int32_t viewId, Bytes message) {
    room.bufferedBytes += message.size();
    room.buffered.push_back({viewId, std::move(message)});
    size_t drop = 0;
    while (room.buffered.size() - drop > options.maxBufferedCalls || room.bufferedBytes > options.maxBufferedBytes)
        room.bufferedBytes -= room.buffered[drop++].message.size();
    room.buffered.erase(room.buffered.begin(), room.buffered.begin() + long(drop));
}

void RoomServer::State::unbuffer(Room& room, int32_t viewId) {
    std::erase_if(room.buffered, [&](const BufferedCall& c) {
        if (c.viewId != viewId) return false;
        room.bufferedBytes -= c.message.size();
        return true;
    });
}

} // namespace network
