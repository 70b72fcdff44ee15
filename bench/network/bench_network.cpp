// Load on the room server: full rooms of 6 simulated players, each streaming 20 states a second,
// against a bare ENet echo server fed the same streams in the same run. The servers run as
// processes of their own, so their CPU time and memory are theirs alone.
//
//   ./build/bench/network/bench_network --benchmark_filter=Rooms/600
#include "platform/network/secure_channel.h"
#include "platform/network/net_client.h"
#include "platform/network/wire.h"
#include "platform/network/enet_setup.h"
#include "tests/support/child_process.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace network;
using Clock = std::chrono::steady_clock;
constexpr int kRoomSize = 6;
constexpr double kRate = 20;

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double rssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The baseline: every packet straight back to its sender, nothing else.
[[noreturn]] void echoServer(uint16_t port) {
    ensureEnet();
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    ENetHost* host = enet_host_create(&a, 4095, kChannelCount, 0, 0);
    if (!host) _exit(1);
    ENetEvent e;
    for (;;) {
        if (enet_host_service(host, &e, 10) > 0) {
            do {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    ENetPacket* p = enet_packet_create(e.packet->data, e.packet->dataLength, e.packet->flags & ENET_PACKET_FLAG_RELIABLE);
                    enet_peer_send(e.peer, e.channelID, p);
                    enet_packet_destroy(e.packet);
                }
            } while (enet_host_check_events(host, &e) > 0);
        }
    }
}

struct Server {
    pid_t pid = -1;
    FILE* out = nullptr;
    uint16_t port = 0;
    Key key{};
    ~Server() {
        if (pid > 0) { kill(pid, SIGTERM); waitpid(pid, nullptr, 0); }
        if (out) fclose(out);
    }
};

void startRoomServer(Server& s, const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> args = {CARCITY_SERVER_EXE, "--port", "0", "--stats", "1", "--log-level", "quiet", "--max-rooms", "5000",
                                     "--max-per-address", "10000"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& x : args) argv.push_back(x.data());
    argv.push_back(nullptr);
    posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ);
    close(fds[1]);
    s.out = fdopen(fds[0], "r");
    char line[4096];
    if (!fgets(line, sizeof line, s.out)) throw std::runtime_error("carcity-server did not start");
    const auto ready = nlohmann::json::parse(line);
    s.port = uint16_t(ready.at("listening").get<int>());
    s.key = *keyFromHex(ready.at("publicKey").get<std::string>());
}

void startEchoServer(Server& s, uint16_t port) {
    s.pid = fork();
    if (s.pid == 0) echoServer(port);
    s.port = port;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Simulated players, many ENet peers to a host and one host to a thread, so that the load
// generator is lighter than the server it loads.
struct BotPeer {
    ENetPeer* peer = nullptr;
    bool greeted = false, joined = false, asked = false;
    int32_t view = 0, seq = 0;
    std::optional<PacketCipher> cipher; // room mode: the traffic is sealed as the game's is
    bool answered = false;
};

class BotHost {
public:
    BotHost(uint16_t port, const Key& serverKey, size_t count, size_t firstIndex, bool rooms, std::vector<std::atomic<bool>>& roomReady)
        : serverKey_(serverKey), rooms_(rooms), first_(firstIndex), roomReady_(roomReady) {
        host_ = enet_host_create(nullptr, count, kChannelCount, 0, 0);
        if (!host_) throw std::runtime_error("bot host");
        enet_address_set_host_ip(&address_, "127.0.0.1");
        address_.port = port;
        peers_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            peers_[i].peer = enet_host_connect(host_, &address_, kChannelCount, 0);
            peers_[i].peer->data = &peers_[i];
        }
    }
    ~BotHost() {
        for (auto& p : peers_) enet_peer_reset(p.peer);
        enet_host_destroy(host_);
    }
    size_t size() const { return peers_.size(); }
    size_t ready() const {
        size_t n = 0;
        for (auto& p : peers_) n += rooms_ ? p.joined : p.greeted;
        return n;
    }
    void send(BotPeer& p, MsgType t, NetArray f, uint8_t channel = kRoomChannel) {
        Bytes b = encode(t, std::move(f));
        if (p.cipher) b = p.cipher->seal(b, channel);
        enet_peer_send(p.peer, channel, enet_packet_create(b.data(), b.size(), channel == kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE));
    }
    // Handles what arrived; the room steps follow the server's answers.
    void service() {
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            auto* p = static_cast<BotPeer*>(e.peer->data);
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                if (rooms_) {
                    const KeyPair own = generateKeyPair();
                    p->cipher = PacketCipher::client(own, serverKey_);
                    p->answered = false;
                    Bytes handshake{kHandshakeTag};
                    handshake.insert(handshake.end(), own.publicKey.begin(), own.publicKey.end());
                    enet_peer_send(p->peer, kRoomChannel, enet_packet_create(handshake.data(), handshake.size(), ENET_PACKET_FLAG_RELIABLE));
                } else {
                    p->greeted = true;
                }
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                // A handshake lost on a busy machine: try again.
                *p = BotPeer{};
                p->peer = enet_host_connect(host_, &address_, kChannelCount, 0);
                p->peer->data = p;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE && rooms_ && p->cipher && !p->answered) {
                // The server's answer makes the session's keys; then the bot says Hello.
                p->answered = p->cipher->takeAnswer(e.packet->data, e.packet->dataLength);
                enet_packet_destroy(e.packet);
                if (p->answered) send(*p, MsgType::Hello, {"carcity", "100", "bot", "", "eu"});
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                Bytes plain;
                const bool opened = rooms_ && p->cipher &&
                                    p->cipher->open(e.packet->data, e.packet->dataLength, e.channelID, plain) == PacketCipher::Opened::Ok;
                if (opened && !p->joined && plain.size() > 1) {
                    const MsgType t = MsgType(plain[1]);
                    if (t == MsgType::Welcome) p->greeted = true;
                    if (t == MsgType::RoomJoined) {
                        Decoded d = decode(plain.data(), plain.size());
                        const int32_t number = d.message->fields[7].i();
                        p->view = number * 1'000'000 + 1;
                        send(*p, MsgType::Instantiate, {p->view, "Netlyn Vehicles/Car3", glm::vec3(0), glm::quat(1, 0, 0, 0), false});
                        p->joined = true;
                        const size_t index = first_ + size_t(p - peers_.data());
                        if (index % kRoomSize == 0) roomReady_[index / kRoomSize] = true;
                    }
                }
                enet_packet_destroy(e.packet);
            }
        }
        if (!rooms_) return;
        for (size_t i = 0; i < peers_.size(); ++i) {
            BotPeer& p = peers_[i];
            const size_t index = first_ + i;
            if (!p.greeted || p.asked) continue;
            const std::string room = "R" + std::to_string(index / kRoomSize);
            if (index % kRoomSize == 0) send(p, MsgType::CreateRoom, {room, kRoomSize, 0, true, true, false}), p.asked = true;
            else if (roomReady_[index / kRoomSize]) send(p, MsgType::JoinRoom, {room}), p.asked = true;
        }
    }
    // One slice of the peers each millisecond: real players do not all send at the same instant.
    void stream(size_t slice, size_t slices) {
        for (size_t i = slice; i < peers_.size(); i += slices) {
            BotPeer& p = peers_[i];
            const float x = float(++p.seq);
            send(p, MsgType::State, {p.view, p.seq, NetArray{glm::vec3(x, 0, 1), glm::quat(1, 0, 0, 0)}}, kStateChannel);
        }
        enet_host_flush(host_);
    }

private:
    ENetHost* host_ = nullptr;
    ENetAddress address_{};
    Key serverKey_;
    std::vector<BotPeer> peers_;
    bool rooms_;
    size_t first_;
    std::vector<std::atomic<bool>>& roomReady_;
};

// Runs `players` bots against the server: they meet in rooms of six (room mode) and then stream
// at kRate for `seconds`; `measuring` is raised once every bot is streaming.
struct Target {
    uint16_t port;
    Key key;
};

// With several targets (the nodes of a cluster), the bot hosts take turns among them.
void drive(int players, const std::vector<Target>& targets, bool rooms, double seconds, std::atomic<bool>& measuring) {
    ensureEnet();
    const int threads = 6;
    std::vector<std::atomic<bool>> roomReady(size_t(players / kRoomSize + 1));
    std::vector<std::unique_ptr<BotHost>> hosts;
    const size_t per = size_t((players + threads - 1) / threads);
    // Hosts hold whole rooms, so a room's creator and joiners share one host's order.
    const size_t perRounded = (per + kRoomSize - 1) / kRoomSize * kRoomSize;
    for (size_t first = 0; first < size_t(players); first += perRounded)
    {
        const Target& t = targets[hosts.size() % targets.size()];
        hosts.push_back(std::make_unique<BotHost>(t.port, t.key, std::min(perRounded, size_t(players) - first), first, rooms, roomReady));
    }
    std::atomic<size_t> readyCount{0};
    std::atomic<bool> stop{false};
    measuring = false;
    std::vector<std::thread> pool;
    for (auto& h : hosts)
        pool.emplace_back([&, host = h.get()] {
            bool counted = false;
            const auto limit = Clock::now() + std::chrono::seconds(120);
            while (!(readyCount.load() == hosts.size()) && Clock::now() < limit) {
                host->service();
                if (!counted && host->ready() == host->size()) {
                    counted = true;
                    ++readyCount;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const size_t slices = size_t(1000 / kRate); // a slice a millisecond
            const auto tick = std::chrono::milliseconds(1);
            auto next = Clock::now();
            for (size_t slice = 0; !stop; slice = (slice + 1) % slices) {
                host->stream(slice, slices);
                host->service();
                next += tick;
                std::this_thread::sleep_until(next);
            }
        });
    const auto giveUp = Clock::now() + std::chrono::seconds(100);
    while (readyCount.load() < hosts.size() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (readyCount.load() < hosts.size()) {
        size_t ready = 0;
        for (auto& h : hosts) ready += h->ready();
        std::fprintf(stderr, "only %zu of %d simulated players got ready\n", ready, players);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // settle before measuring
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& th : pool) th.join();
}

// Cores the server process used while the players streamed.
double coresWhileStreaming(pid_t server, int players, uint16_t port, const Key& key, bool rooms, double seconds) {
    std::atomic<bool> measuring{false};
    double cpu0 = 0;
    auto t0 = Clock::now();
    std::thread watcher([&] {
        while (!measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cpu0 = cpuSeconds(server);
        t0 = Clock::now();
    });
    drive(players, {{port, key}}, rooms, seconds, measuring);
    watcher.join();
    return (cpuSeconds(server) - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_RoomServerLoad(benchmark::State& state) {
    const int rooms = int(state.range(0));
    const int players = rooms * kRoomSize;
    const double seconds = 8;
    for (auto _ : state) {
        // The room server.
        Server room;
        startRoomServer(room);
        const double idleRss = rssMiB(room.pid);
        const double roomCpu = coresWhileStreaming(room.pid, players, room.port, room.key, true, seconds);
        const double loadedRss = rssMiB(room.pid);
        double p99 = 0, p50 = 0, outPerSecond = 0, inPerSecond = 0;
        kill(room.pid, SIGTERM);
        char line[4096];
        std::vector<nlohmann::json> lines;
        while (fgets(line, sizeof line, room.out))
            if (line[0] == '{') lines.push_back(nlohmann::json::parse(line)["stats"]);
        waitpid(room.pid, nullptr, 0);
        room.pid = -1;
        // The busiest second stands for the load.
        for (auto& l : lines)
            if (l["messagesInPerSecond"].get<double>() > inPerSecond) {
                inPerSecond = l["messagesInPerSecond"];
                outPerSecond = l["messagesOutPerSecond"];
                p99 = l["p99Micros"];
                p50 = l["p50Micros"];
            }

        // The bare echo server, the same streams.
        Server echo;
        startEchoServer(echo, uint16_t(room.port + 1));
        const double echoCpu = coresWhileStreaming(echo.pid, players, echo.port, echo.key, false, seconds);

        state.counters["players"] = players;
        state.counters["in_msgs_per_s"] = inPerSecond;
        state.counters["out_msgs_per_s"] = outPerSecond;
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        state.counters["server_cores"] = roomCpu;
        state.counters["echo_cores"] = echoCpu;
        state.counters["cost_ratio_vs_echo"] = echoCpu > 0 ? roomCpu / echoCpu : 0;
        state.counters["server_us_per_player_s"] = roomCpu * 1e6 / players;
        state.counters["echo_us_per_player_s"] = echoCpu * 1e6 / players;
        state.counters["KiB_per_room"] = (loadedRss - idleRss) * 1024 / rooms;
    }
}

// The busiest second of a server's --stats lines, once it has stopped.
nlohmann::json busiestSecond(Server& s) {
    kill(s.pid, SIGTERM);
    char line[4096];
    nlohmann::json best;
    while (fgets(line, sizeof line, s.out))
        if (line[0] == '{') {
            auto l = nlohmann::json::parse(line)["stats"];
            if (best.is_null() || l["messagesInPerSecond"].get<double>() > best["messagesInPerSecond"].get<double>()) best = l;
        }
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
    return best;
}

using testsupport::freeTcpPort;

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// While the cluster streams: players on node B fetch the region's whole room list, then join a
// room that lives on node A (reservation in Redis, hand-over, handshake with A, seat taken).
void probeListAndJoin(const ConnectSettings& a, const ConnectSettings& b, size_t roomsExpected, int probes,
                      std::vector<double>& listMs, std::vector<double>& joinMs) {
    auto wait = [](std::vector<NetClient*> clients, const std::function<bool()>& done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < end)
            for (NetClient* c : clients) c->service(1);
        return done();
    };
    NetClient host;
    ConnectSettings hs = a;
    hs.nickname = "ProbeHost";
    host.connect(hs);
    wait({&host}, [&] { return host.connected(); }, 10);
    host.createRoom("Probe", RoomOptions{64, 0, true, true});
    wait({&host}, [&] { return host.inRoom(); }, 10);
    for (int i = 0; i < probes; ++i) {
        NetClient c;
        ConnectSettings cs = b;
        cs.nickname = "Probe" + std::to_string(i);
        c.connect(cs);
        if (!wait({&c, &host}, [&] { return c.connected(); }, 10)) continue;
        auto t0 = Clock::now();
        c.joinLobby();
        if (!wait({&c, &host}, [&] { return c.rooms().size() >= roomsExpected && c.rooms().count("Probe"); }, 3)) {
            std::fprintf(stderr, "probe %d: the list held %zu rooms\n", i, c.rooms().size());
            continue;
        }
        listMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        c.leaveLobby();
        t0 = Clock::now();
        c.joinRoom("Probe");
        if (!wait({&c, &host}, [&] { return c.inRoom(); }, 3)) {
            std::fprintf(stderr, "probe %d: not in the room (%s, %s)\n", i, stateName(c.state()), c.lastRefusal().c_str());
            continue;
        }
        joinMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        c.disconnect();
        wait({&c, &host}, [&] { return c.state() == ClientState::Disconnected; }, 2);
    }
}

// Two nodes on one Redis: half the rooms on each, all streaming, while list and join latency
// is probed across the nodes.
void BM_ClusterLoad(benchmark::State& state) {
    const int rooms = int(state.range(0));
    const int perNode = rooms / 2 * kRoomSize;
    const double seconds = 20; // the probes run inside the streaming
    for (auto _ : state) {
        const uint16_t redisPort = freeTcpPort();
        Server redis;
        {
            std::vector<std::string> args = {"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--save", "",
                                             "--appendonly", "no", "--loglevel", "warning"};
            std::vector<char*> argv;
            for (auto& x : args) argv.push_back(x.data());
            argv.push_back(nullptr);
            if (posix_spawnp(&redis.pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
                state.SkipWithError("redis-server is not installed");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const std::string url = "redis://127.0.0.1:" + std::to_string(redisPort);
        Server a, b;
        startRoomServer(a, {"--redis", url});
        startRoomServer(b, {"--redis", url});
        std::atomic<bool> measuring{false};
        double cpuA0 = 0, cpuB0 = 0;
        auto t0 = Clock::now();
        std::vector<double> listMs, joinMs;
        ConnectSettings sa, sb;
        sa.port = a.port, sa.serverKey = a.key;
        sb.port = b.port, sb.serverKey = b.key;
        std::thread load([&] { drive(perNode * 2, {{a.port, a.key}, {b.port, b.key}}, true, seconds, measuring); });
        while (!measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cpuA0 = cpuSeconds(a.pid);
        cpuB0 = cpuSeconds(b.pid);
        t0 = Clock::now();
        std::thread probe([&] { probeListAndJoin(sa, sb, size_t(rooms), 20, listMs, joinMs); });
        load.join();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double coresA = (cpuSeconds(a.pid) - cpuA0) / wall, coresB = (cpuSeconds(b.pid) - cpuB0) / wall;
        probe.join();
        const nlohmann::json busyA = busiestSecond(a), busyB = busiestSecond(b);
        state.counters["players"] = perNode * 2;
        state.counters["in_msgs_per_s"] = busyA["messagesInPerSecond"].get<double>() + busyB["messagesInPerSecond"].get<double>();
        state.counters["out_msgs_per_s"] = busyA["messagesOutPerSecond"].get<double>() + busyB["messagesOutPerSecond"].get<double>();
        state.counters["p99_us_A"] = busyA["p99Micros"];
        state.counters["p99_us_B"] = busyB["p99Micros"];
        state.counters["cores_A"] = coresA;
        state.counters["cores_B"] = coresB;
        state.counters["list_probes"] = double(listMs.size());
        state.counters["list_p50_ms"] = quantile(listMs, 0.5);
        state.counters["list_p99_ms"] = quantile(listMs, 0.99);
        state.counters["join_probes"] = double(joinMs.size());
        state.counters["join_p50_ms"] = quantile(joinMs, 0.5);
        state.counters["join_p99_ms"] = quantile(joinMs, 0.99);
    }
}

} // namespace

BENCHMARK(BM_ClusterLoad)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoomServerLoad)->Arg(100)->Arg(300)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
