// The room server's transport: the ENet host, sessions, checks on arrival, rate limits and figures.
#include "platform/network/enet_setup.h"
#include "platform/network/room_server_state.h"

#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <malloc.h>
#include <poll.h>

#include <ctime>
#include <iostream>
#include <stdexcept>

namespace network {

namespace {
// What a connection may send while its room operation waits on the directory.
constexpr size_t kMaxHeldMessages = 64;

double secondsSince(TimePoint t, TimePoint now) { return std::chrono::duration<double>(now - t).count(); }

// A worker seats at most 1/32 more players (at least 12) between two looks at its load (100 ms
// apart): its smoothed load follows within a few looks, so it turns busy a few percent past
// the threshold at most, and an empty process still seats 12,000 players within seconds.
constexpr int kMinSeatsPerLook = 12;
constexpr int kSeatGrowthDivisor = 32;

// The counters that add up over workers and intervals, into the interval's figures or the totals.
template <class To>
void addCounts(To& to, const ServerStats& from) {
    to.messagesIn += from.messagesIn, to.messagesOut += from.messagesOut, to.bytesIn += from.bytesIn, to.bytesOut += from.bytesOut;
    to.badMessages += from.badMessages, to.rateLimited += from.rateLimited, to.droppedPackets += from.droppedPackets;
    to.kernelDrops += from.kernelDrops, to.timedOut += from.timedOut, to.refusedBusy += from.refusedBusy;
    to.datagramsIn += from.datagramsIn, to.datagramsOut += from.datagramsOut;
    if constexpr (requires { to.disconnectedForAbuse; }) to.disconnectedForAbuse += from.disconnectedForAbuse;
}
} // namespace

// Counts seats with a live session; players.size() also includes those held for absent players.
int Room::activeCount() const {
    int n = 0;
    for (const auto& [number, p] : players) n += p.session != nullptr;
    return n;
}

RoomServer::RoomServer(ServerOptions options) : process_(std::make_shared<Process>()) {
    auto first = std::make_unique<State>();
    first->options = std::move(options);
    first->keys = first->options.keys ? *first->options.keys : generateKeyPair();
    first->process = process_.get();
    workers_.push_back(std::move(first));
}

const Key& RoomServer::publicKey() const { return workers_.front()->keys.publicKey; }

RoomServer::~RoomServer() {
    stop();
    for (auto& w : workers_)
        for (ENetHost* h : {w->host, w->door})
            if (h) enet_host_destroy(h);
}

const ServerOptions& RoomServer::options() const { return workers_.front()->options; }

namespace {

thread_local RoomServer::State* servicing = nullptr;

// The kernel's receive time of the datagram just read from the socket, on the steady clock.
TimePoint kernelArrival(int socket) {
    const TimePoint now = Clock::now();
    timespec stamp{}, real{};
    if (ioctl(socket, SIOCGSTAMPNS, &stamp) != 0 || clock_gettime(CLOCK_REALTIME, &real) != 0) return now;
    const auto ago = std::chrono::seconds(real.tv_sec - stamp.tv_sec) + std::chrono::nanoseconds(real.tv_nsec - stamp.tv_nsec);
    if (ago < std::chrono::nanoseconds(0) || ago > std::chrono::seconds(10)) return now;
    return now - std::chrono::duration_cast<Clock::duration>(ago);
}

// Called by ENet for each datagram it reads: the first one not yet handled stamps the batch,
// so a message's relay time counts its wait in the kernel's queue and in ENet's.
int noteArrival(ENetHost* host, ENetEvent*) {
    RoomServer::State* w = servicing;
    if (w && (w->host == host || w->door == host) && !w->readPending) {
        w->readPending = true;
        w->readArrival = kernelArrival(host->socket);
    }
    return 0;
}

} // namespace

namespace {

// A host on `address`; `shared`: bound with SO_REUSEPORT, so every worker's door takes its share
// of the port's new connections.
ENetHost* openHost(const ENetAddress& address, size_t peers, bool shared) {
    ENetHost* h = enet_host_create(shared ? nullptr : &address, peers, kChannelCount, 0, 0);
    if (!h) return nullptr;
    const int one = 1;
    if (shared && (setsockopt(h->socket, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 || enet_socket_bind(h->socket, &address) != 0)) {
        enet_host_destroy(h);
        return nullptr;
    }
    h->maximumPacketSize = kMaxMessageBytes + kHandshakeBytes + kSealOverhead;
    h->maximumWaitingData = 256 * 1024;
    h->intercept = &noteArrival;
    // Room for a few hundred milliseconds of traffic, so a pause is absorbed, not dropped.
    enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
    enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
    return h;
}

// A shared port is joined by anyone of the same user who also asks to share it: a plain bind
// first, so a second server on a port in use still fails rather than taking half its players.
bool portTaken(const ENetAddress& address) {
    const ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (probe == ENET_SOCKET_NULL) return true;
    const bool taken = enet_socket_bind(probe, &address) != 0;
    enet_socket_destroy(probe);
    return taken;
}

uint16_t portOf(ENetHost* h) {
    ENetAddress a{};
    if (!h || enet_socket_get_address(h->socket, &a) != 0) return 0;
    return a.port;
}

} // namespace

void RoomServer::start() {
    State& first = *workers_.front();
    ensureEnet();
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, first.options.bindAddress.c_str()) != 0)
        throw std::runtime_error("cannot bind to \"" + first.options.bindAddress + "\": not an IP address");
    const int count = std::clamp(first.options.threads, 1, 256);
    while (int(workers_.size()) < count) {
        auto w = std::make_unique<State>();
        w->options = first.options;
        w->keys = first.keys;
        w->process = process_.get();
        w->worker = int(workers_.size());
        workers_.push_back(std::move(w));
    }
    for (size_t i = 0; i < workers_.size(); ++i) process_->load.push_back(std::make_unique<Process::Load>());
    auto undo = [&] {
        for (auto& w : workers_) {
            w->leaveCluster();
            for (ENetHost** h : {&w->host, &w->door}) {
                if (*h) enet_host_destroy(*h);
                *h = nullptr;
            }
        }
    };
    auto cannotListen = [&](uint16_t port) {
        undo();
        throw std::runtime_error("cannot listen on " + first.options.bindAddress + ":" + std::to_string(port) + " (is the port in use?)");
    };
    const size_t peers = size_t(std::min(std::max(first.options.maxPlayers + 16, 32), 4095));
    // One worker listens on the port alone. Several all greet on it and each relays on a port of
    // its own, the ones after it (any free ones with port 0).
    const bool doors = workers_.size() > 1;
    uint16_t doorPort = first.options.port;
    if (doors && doorPort != 0) {
        address.port = doorPort;
        if (portTaken(address)) cannotListen(doorPort);
    }
    for (auto& w : workers_) {
        if (doors) {
            address.port = doorPort;
            w->door = openHost(address, peers, true);
            if (!w->door) cannotListen(doorPort);
            doorPort = portOf(w->door);
        }
        address.port = first.options.port == 0 ? 0 : uint16_t(first.options.port + (doors ? 1 : 0) + w->worker);
        w->host = openHost(address, peers, false);
        if (!w->host) cannotListen(address.port);
        w->statsSince = Clock::now();
    }
    // Several workers are the nodes of a cluster of their own, or of the Redis one.
    if (workers_.size() > 1) process_->directory = SharedDirectory::makeStore();
    if (workers_.size() > 1 || !first.options.redisUrl.empty()) {
        try {
            for (auto& w : workers_) w->joinCluster(w->boundPort());
            for (auto& w : workers_) w->applyDirectory(w->cluster->read()); // each sees its siblings from the start
        } catch (const std::exception&) {
            undo();
            throw;
        }
    }
    for (size_t i = 1; i < workers_.size(); ++i)
        threads_.emplace_back([this, w = workers_[i].get()] {
            while (!stopping_.load(std::memory_order_relaxed)) w->pollFor(20);
            w->shutdown();
        });
}

// Where players connect: the workers' shared door, or the one worker's port.
uint16_t RoomServer::port() const {
    const State& first = *workers_.front();
    return portOf(first.door ? first.door : first.host);
}

uint16_t RoomServer::State::boundPort() const { return portOf(host); }

void RoomServer::State::log(int level, const std::string& line) const {
    // A higher level is more detailed: level 2 lines appear only when logLevel is 2 or more.
    if (options.logLevel >= level) std::cerr << "carcity-server: " << line << std::endl;
}

void RoomServer::State::deliver(Session& s, const Bytes& plain, uint8_t channel) {
    if (!s.cipher) return;
    const uint32_t flags = channel == kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    const size_t size = plain.size() + kSealOverhead;
    ENetPacket* packet = enet_packet_create(nullptr, size, flags); // room for the sealed bytes, not filled
    if (!packet) return;
    s.cipher->sealInto(plain.data(), plain.size(), channel, packet->data);
    if (enet_peer_send(s.peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    ++stats.messagesOut;
    stats.bytesOut += size;
}

void RoomServer::State::send(Session& s, MsgType type, NetArray fields, uint8_t channel) {
    if (auto bytes = tryEncode(type, std::move(fields))) deliver(s, *bytes, channel);
    else log(1, std::string(typeName(type)) + " for connection " + std::to_string(s.id) + " too long to send; dropped");
}

bool RoomServer::State::broadcast(Room& room, MsgType type, NetArray fields, int32_t except, uint8_t channel) {
    // Encoded once; sealed for each player with that player's keys.
    const auto bytes = tryEncode(type, std::move(fields));
    if (!bytes) {
        log(1, std::string(typeName(type)) + " for room \"" + room.name + "\" too long to send; dropped");
        return false;
    }
    relay(room, *bytes, except, channel);
    return true;
}

void RoomServer::State::relay(Room& room, const Bytes& bytes, int32_t except, uint8_t channel) {
    for (auto& [number, p] : room.players)
        if (p.session && number != except) deliver(*p.session, bytes, channel);
}

void RoomServer::State::countDropped(Session& s, const std::string& why) {
    ++stats.droppedPackets;
    log(2, "dropped a packet from connection " + std::to_string(s.id) + ": " + why);
}

bool RoomServer::State::openPacket(Session& s, const ENetPacket& packet, uint8_t channel, Bytes& plain) {
    const uint8_t* data = packet.data;
    const size_t size = packet.dataLength;
    auto closeBadHandshake = [&](const std::string& why) {
        countDropped(s, why);
        log(2, "closing connection " + std::to_string(s.id) + ": failed handshake");
        ENetPeer* peer = s.peer;
        dropSession(s, false);
        enet_peer_disconnect_now(peer, kDisconnectBadHandshake);
        return false;
    };
    if (!s.cipher) {
        // The first packet must be the handshake; the answer's fresh bytes make this session's
        // keys its own, so nothing recorded from another session opens in it.
        if (size != kHandshakeBytes || data[0] != kHandshakeTag) return closeBadHandshake("not a handshake");
        Key clientKey;
        std::copy(data + 1, data + kHandshakeBytes, clientKey.begin());
        s.cipher = PacketCipher::server(keys, clientKey);
        if (!s.cipher) return closeBadHandshake("an unusable client key");
        const Bytes answer = s.cipher->answer();
        ENetPacket* packet = enet_packet_create(answer.data(), answer.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(s.peer, kRoomChannel, packet) != 0) enet_packet_destroy(packet);
        if (s.overCapacity) refuse(s, kServerFull, "the server is full");
        return false;
    }
    switch (s.cipher->open(data, size, channel, plain)) {
    case PacketCipher::Opened::Ok: s.opened = true; return true;
    case PacketCipher::Opened::Replayed: countDropped(s, "a replayed packet"); return false;
    case PacketCipher::Opened::Failed:
        // Before anything opened, the client has the wrong server key or speaks in the clear.
        if (!s.opened) return closeBadHandshake("a first packet this session's keys do not open");
        countDropped(s, "a packet that does not open (tampered, or plain)");
        return false;
    }
    return false;
}

// A normal answer to a request that cannot be met; it does not count against the client.
void RoomServer::State::fail(Session& s, MsgType op, ReturnCode code, const std::string& message) {
    send(s, MsgType::OpFailed, {int32_t(op), int32_t(code), message});
}

void RoomServer::State::refuse(Session& s, ReturnCode code, const std::string& message) {
    log(2, "refused connection " + std::to_string(s.id) + ": " + message);
    send(s, MsgType::Refused, {int32_t(code), message});
    // Disconnects after the queued packets have gone, so the reason reaches the client. The
    // session stays until ENet reports the disconnection.
    enet_peer_disconnect_later(s.peer, 0);
}

void RoomServer::State::countBad(Session& s, const std::string& why) {
    ++stats.badMessages;
    const TimePoint now = Clock::now();
    if (secondsSince(s.badWindow, now) >= 1.0) {
        s.badWindow = now;
        s.bad = 0;
    }
    log(2, "bad message from connection " + std::to_string(s.id) + ": " + why);
    if (++s.bad > options.maxBadPerSecond) {
        ++stats.disconnectedForAbuse;
        log(1, "disconnecting connection " + std::to_string(s.id) + " for bad messages");
        ENetPeer* peer = s.peer;
        dropSession(s, false);
        enet_peer_disconnect_now(peer, 0);
    }
}

void RoomServer::State::handleGuarded(Session& s, const Message& m) {
    // A fault in handling one message costs that message, never the server.
    const uint32_t id = s.id;
    try {
        handle(s, m);
    } catch (const std::exception& e) {
        ++stats.badMessages;
        log(1, std::string(typeName(m.type)) + " from connection " + std::to_string(id) + " not handled: " + e.what());
    }
}

void RoomServer::State::dropSession(Session& s, bool goodbye) {
    // A lost connection keeps its seat for the room's time-to-live; a goodbye gives it up.
    if (s.room) leaveRoom(s, !goodbye);
    greeted -= s.greeted;
    released(s);
    s.peer->data = nullptr;
    process->connections.fetch_sub(1);
    sessions.erase(s.id);
}

void RoomServer::poll(int timeoutMs) {
    if (!workers_.front()->host) throw std::logic_error("RoomServer::poll before start");
    workers_.front()->pollFor(timeoutMs);
}

void RoomServer::State::handleEvent(ENetEvent& event) {
    const TimePoint now = Clock::now();
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        const uint32_t id = nextSessionId++;
        Session& added = sessions.try_emplace(id).first->second;
        added.id = id;
        added.peer = event.peer;
        added.address = event.peer->address.host;
        added.budget = options.messagesPerSecond * 2;
        added.refilled = now;
        event.peer->data = &added;
        setPeerTimeout(event.peer, uint32_t(std::max(100, options.peerTimeoutMs)));
        // ENet drops unreliable packets at random whenever a round trip comes in above the last
        // one's spread, which the flush window and a loaded machine cause all the time: the
        // seated players' states would be lost at the server's own socket, unseen by its figures.
        // A state stream of 20 a second is no load on a link, so the throttle never slows down
        // (the peer is told, and keeps the same rule for what it sends).
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        if (!admit(added)) {
            sessions.erase(id);
            break;
        }
        added.overCapacity = process->connections.fetch_add(1) + 1 > options.maxPlayers;
        awaitingHello.emplace_back(now + std::chrono::milliseconds(options.handshakeDeadlineMs), added.id);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        if (auto* session = static_cast<Session*>(event.peer->data)) {
            if (session->greeted && event.data != kGoodbye) ++stats.timedOut;
            dropSession(*session, event.data == kGoodbye);
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        auto* session = static_cast<Session*>(event.peer->data);
        ENetPacket* packet = event.packet;
        if (session) {
            ++stats.messagesIn;
            stats.bytesIn += packet->dataLength;
            session->budget = std::min(options.messagesPerSecond * 2, session->budget + secondsSince(session->refilled, now) * options.messagesPerSecond);
            session->refilled = now;
            if (session->budget < 1) {
                ++stats.rateLimited;
            } else {
                session->budget -= 1;
                if (openPacket(*session, *packet, event.channelID, plain)) {
                    Decoded d = decode(plain.data(), plain.size());
                    if (!d.message) countBad(*session, d.error);
                    else if (session->asking) {
                        if (session->held.size() < kMaxHeldMessages) session->held.push_back(std::move(*d.message));
                        else ++stats.rateLimited;
                    } else {
                        handleGuarded(*session, *d.message);
                        (event.peer->host == door ? doorArrivals : batchArrivals).push_back(readPending ? readArrival : now);
                    }
                }
            }
        }
        enet_packet_destroy(packet);
        break;
    }
    default: break;
    }
}

bool RoomServer::State::drain(ENetHost* h, uint32_t waitMs, int batch) {
    ENetEvent event;
    // ENet tells every connected peer the host's bandwidth limits again after any connect or
    // disconnect, at most once a second: during a storm of joins that is a queued, acknowledged
    // command to each of thousands of peers every second. This host's limits are none (0, 0),
    // told at each connect and never changed, so the repeat says nothing new.
    h->recalculateBandwidthLimits = 0;
    // The service call sends what earlier turns queued, then reads: those replies are out.
    int got = enet_host_service(h, &event, waitMs);
    h->recalculateBandwidthLimits = 0;
    woke = Clock::now();
    recordSent(h == door ? doorArrivals : batchArrivals, woke);
    int handled = 0;
    while (got > 0) {
        handleEvent(event);
        if (++handled >= batch) break;
        got = enet_host_check_events(h, &event);
    }
    if (h == door) doorBusy = handled > 0 || got > 0;
    return got > 0;
}

bool RoomServer::State::drainDoor() {
    // A storm of greetings (a key exchange each) is taken a little at a time, so the seated
    // players' traffic on the worker's own port is never held back behind it.
    constexpr int kDoorBatch = 64;
    doorServiced = Clock::now();
    const bool more = drain(door, 0, kDoorBatch);
    if (more) {
        enet_host_flush(door);
        recordSent(doorArrivals, Clock::now());
    }
    return more;
}

void RoomServer::State::pollFor(int timeoutMs) {
    servicing = this;
    const TimePoint deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto window = std::chrono::microseconds(options.flushMicros);
    constexpr int kBatch = 512;
    constexpr auto kDoorTimers = std::chrono::milliseconds(5);
    do {
        TimePoint now = Clock::now();
        // Each service call sends what is queued for every peer: waiting out the window puts the
        // replies for one peer in one datagram. A loop that is behind never waits.
        if (now - lastService < window) {
            std::this_thread::sleep_for(window - (now - lastService));
            now = Clock::now();
        }
        const int waitMs = int(std::clamp<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 0, 10));
        lastService = now;
        const uint64_t before = stats.messagesIn;
        bool more = drain(host, door ? 0 : uint32_t(waitMs), kBatch);
        TimePoint serviced = woke; // the turn's work starts once the wait is over
        if (door) {
            pollfd doorSocket{door->socket, POLLIN, 0};
            bool doorMore = false;
            if (doorBusy || woke - doorServiced >= kDoorTimers || ::poll(&doorSocket, 1, 0) > 0) doorMore = drainDoor();
            if (!more && !doorMore && stats.messagesIn == before && waitMs > 0) {
                pollfd sockets[] = {{host->socket, POLLIN, 0}, {door->socket, POLLIN, 0}};
                if (::poll(sockets, 2, std::min<int>(waitMs, int(kDoorTimers.count()))) > 0) {
                    more = drain(host, 0, kBatch);
                    serviced = woke;
                    if (sockets[1].revents) drainDoor();
                }
            }
        }
        if (more) {
            // More is waiting: the replies so far go out before it is read.
            enet_host_flush(host);
            recordSent(batchArrivals, Clock::now());
        } else {
            readPending = false;
        }
        const TimePoint now2 = Clock::now();
        const double turnMicros = std::chrono::duration<double, std::micro>(now2 - serviced).count();
        lagWindowMicros = std::max(lagWindowMicros, turnMicros);
        turnMaxMicros = std::max(turnMaxMicros, turnMicros);
        periodicWork(now2);
        checkLoad(now2);
        publishFigures();
    } while (Clock::now() < deadline);
    enet_host_flush(host);
    recordSent(batchArrivals, Clock::now());
    if (door) {
        enet_host_flush(door);
        recordSent(doorArrivals, Clock::now());
    }
    publishFigures();
    servicing = nullptr;
}

void RoomServer::State::periodicWork(TimePoint now) {
    try {
        if (now - lastExpiry >= std::chrono::milliseconds(50)) {
            lastExpiry = now;
            expireInactive(now);
            sweepUnfinished(now);
            boundResendWait(host);
            if (door) boundResendWait(door);
        }
        if (now - lastListSend >= std::chrono::milliseconds(options.roomListIntervalMs)) {
            lastListSend = now;
            sendRoomLists();
        }
        clusterTick(now);
        if (now - lastStatsSend >= std::chrono::seconds(1)) {
            lastStatsSend = now;
            sendStats();
            // Every worker greets players and hands them on to the worker of their room: after a
            // storm of joins their freed sessions would stay resident, so the memory goes back.
            sessionsPeak = std::max(sessionsPeak, sessions.size());
            if (sessionsPeak - sessions.size() >= 512) {
                malloc_trim(0);
                sessionsPeak = sessions.size();
            }
        }
    } catch (const std::exception& e) {
        log(1, std::string("periodic work failed: ") + e.what());
    }
}

void RoomServer::State::recordSent(std::vector<TimePoint>& arrivals, TimePoint sent) {
    if (arrivals.empty()) return;
    std::lock_guard lock(figuresMutex);
    for (TimePoint t : arrivals) {
        figures.handling.add(sent - t);
        figures.handlingSinceStart.add(sent - t);
    }
    arrivals.clear();
}

void RoomServer::State::checkLoad(TimePoint now) {
    if (now - lastLoadCheck < std::chrono::milliseconds(100)) return;
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const double cpuNow = double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
    const bool first = lastLoadCheck == TimePoint{};
    // Smoothed over about half a second, so one slow look does not turn players away.
    if (!first) loadAverage = 0.7 * loadAverage + 0.3 * (cpuNow - cpuAtCheck) / secondsSince(lastLoadCheck, now);
    lastLoadCheck = now;
    cpuAtCheck = cpuNow;
    // The own socket's queue and the datagrams the kernel dropped for want of room in it: what
    // the seated players lose. The door's drops are counted too; a lost greeting is sent again.
    bool piling = false;
    uint32_t dropped = 0;
    auto look = [&](ENetHost* h, uint32_t& seen) {
        uint32_t info[SK_MEMINFO_VARS] = {};
        socklen_t size = sizeof info;
        if (!h || getsockopt(h->socket, SOL_SOCKET, SO_MEMINFO, info, &size) != 0) return uint32_t(0);
        const uint32_t n = info[SK_MEMINFO_DROPS] - seen;
        seen = info[SK_MEMINFO_DROPS];
        stats.kernelDrops += n;
        if (h == host) piling = info[SK_MEMINFO_RMEM_ALLOC] > info[SK_MEMINFO_RCVBUF] / 4;
        return n;
    };
    dropped = look(host, kernelDropsSeen);
    look(door, doorDropsSeen);
    const bool behind = turnMaxMicros > 25'000;
    turnMaxMicros = 0;
    if (options.refuseWhenBusy && (loadAverage >= options.busyLoad || piling || dropped > 0 || behind))
        busyUntil = now + std::chrono::seconds(2);
    setBusy(now < busyUntil || full());
    // The pace of new seats until the next look: a share of those seated, at least a few rooms' worth.
    Process::Load& pace = *process->load[size_t(worker)];
    pace.quota = options.refuseWhenBusy ? std::max(kMinSeatsPerLook, seated / kSeatGrowthDivisor) : INT_MAX;
    pace.admitted = 0;
    if (now - lagSince >= std::chrono::seconds(1)) {
        lagSince = now;
        lagMicros = lagWindowMicros;
        lagWindowMicros = 0;
    }
}

void RoomServer::State::setBusy(bool nowBusy) {
    if (nowBusy == busy) return;
    busy = nowBusy;
    process->load[size_t(worker)]->busy = busy;
    directoryDirty = siblingsDirty = true;
    log(1, "worker " + std::to_string(worker) + (busy ? " is busy: it takes no new rooms or players" : " takes new rooms and players again"));
}

void RoomServer::State::publishFigures() {
    // ENet counts every datagram, the protocol's own (connects, acknowledgements, pings) too.
    uint32_t in = host->totalReceivedPackets, out = host->totalSentPackets;
    if (door) in += door->totalReceivedPackets, out += door->totalSentPackets;
    stats.datagramsIn += in - datagramsInSeen;
    stats.datagramsOut += out - datagramsOutSeen;
    datagramsInSeen = in;
    datagramsOutSeen = out;
    const int rooms = roomCount();
    process->load[size_t(worker)]->rooms = rooms;
    std::lock_guard lock(figuresMutex);
    for (ServerStats* to : {&figures.interval, &figures.total}) {
        addCounts(*to, stats);
        to->maxLagMicros = std::max(to->maxLagMicros, lagWindowMicros);
    }
    stats = {};
    figures.players = greetedCount();
    figures.rooms = rooms;
    figures.busy = busy;
    figures.lagMicros = std::max(lagMicros, lagWindowMicros);
}

void RoomServer::State::shutdown() {
    if (!host) return;
    leaveCluster();
    for (auto& [id, session] : sessions) enet_peer_disconnect(session.peer, 0);
    process->connections.fetch_sub(int(sessions.size()));
    sessions.clear();
    greeted = 0;
    regions.clear();
    for (ENetHost* h : {host, door}) {
        if (!h) continue;
        enet_host_flush(h);
        for (size_t i = 0; i < h->peerCount; ++i) h->peers[i].data = nullptr;
    }
}

void RoomServer::stop() {
    stopping_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
    workers_.front()->shutdown();
}

ServerStats RoomServer::takeStats() {
    ServerStats out;
    LatencyHistogram handling;
    out.workers = int(workers_.size());
    const TimePoint now = Clock::now();
    for (auto& w : workers_) {
        std::lock_guard lock(w->figuresMutex);
        const ServerStats& i = w->figures.interval;
        out.players += w->figures.players;
        out.rooms += w->figures.rooms;
        out.busyWorkers += w->figures.busy;
        addCounts(out, i);
        out.maxLagMicros = std::max(out.maxLagMicros, i.maxLagMicros);
        handling.merge(w->figures.handling);
        w->figures.interval = {};
        w->figures.handling.clear();
    }
    State& first = *workers_.front();
    out.seconds = secondsSince(first.statsSince, now);
    first.statsSince = now;
    out.p50Micros = handling.quantileMicros(0.50);
    out.p99Micros = handling.quantileMicros(0.99);
    return out;
}

ServerTotals RoomServer::totals() const {
    ServerTotals t;
    t.workers = int(workers_.size());
    LatencyHistogram handled;
    for (auto& w : workers_) {
        std::lock_guard lock(w->figuresMutex);
        const ServerStats& a = w->figures.total;
        t.players += w->figures.players;
        t.rooms += w->figures.rooms;
        t.busyWorkers += w->figures.busy;
        t.lagMicros = std::max(t.lagMicros, w->figures.lagMicros);
        addCounts(t, a);
        handled.merge(w->figures.handlingSinceStart);
    }
    // The first worker runs on the caller's thread: its view of the cluster is safe to read.
    std::tie(t.clusterPlayers, t.clusterRooms) = workers_.front()->onlineTotals();
    if (workers_.size() > 1 && workers_.front()->options.redisUrl.empty()) std::tie(t.clusterPlayers, t.clusterRooms) = std::pair{t.players, t.rooms};
    for (size_t i = 0; i < std::size(ServerTotals::kBoundsMicros); ++i) t.handledAtMost[i] = handled.countAtMost(ServerTotals::kBoundsMicros[i]);
    t.handled = handled.count();
    t.handlingSeconds = handled.sumSeconds();
    return t;
}

namespace {
// One figure summed over the workers, each read under its worker's lock.
template <class T, class Figure>
T sumOverWorkers(const std::vector<std::unique_ptr<RoomServer::State>>& workers, Figure figure) {
    T n{};
    for (auto& w : workers) {
        std::lock_guard lock(w->figuresMutex);
        n += figure(w->figures);
    }
    return n;
}
} // namespace

int RoomServer::playersOnline() const { return sumOverWorkers<int>(workers_, [](const WorkerFigures& f) { return f.players; }); }
int RoomServer::roomsOnline() const { return sumOverWorkers<int>(workers_, [](const WorkerFigures& f) { return f.rooms; }); }
uint64_t RoomServer::badMessagesTotal() const {
    return sumOverWorkers<uint64_t>(workers_, [](const WorkerFigures& f) { return f.total.badMessages; });
}
uint64_t RoomServer::droppedPacketsTotal() const {
    return sumOverWorkers<uint64_t>(workers_, [](const WorkerFigures& f) { return f.total.droppedPackets; });
}

int RoomServer::State::roomCount() const {
    int n = 0;
    for (const auto& [code, region] : regions) n += int(region.rooms.size());
    return n;
}

// ---- ServerThread

ServerThread::ServerThread(ServerOptions options) : server_(std::move(options)) {
    // Started on the calling thread, so a failure is thrown to whoever creates the object, before
    // any thread exists.
    server_.start();
    port_ = server_.port();
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            // The short timeout limits how long a stop or a request for figures has to wait.
            server_.poll(20);
            bad_.store(server_.badMessagesTotal());
            dropped_.store(server_.droppedPacketsTotal());
            if (wantStats_.exchange(false)) {
                // lastStats_ is written before statsReady_ is set, so the waiting thread sees the
                // finished figures.
                lastStats_ = server_.takeStats();
                statsReady_.store(true);
            }
        }
        // Runs on the thread that polled, so the server is not used from two threads at once.
        server_.stop();
    });
}

ServerThread::~ServerThread() {
    // The flag must be set before the join, or the loop would never end.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

ServerStats ServerThread::stats() {
    // Cleared before the request is made; the other way round, a quick answer could be wiped out
    // and the wait would not end. Allow one caller at a time, since the flags and lastStats_ hold
    // a single answer.
    statsReady_.store(false);
    wantStats_.store(true);
    while (!statsReady_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lastStats_;
}

} // namespace network
