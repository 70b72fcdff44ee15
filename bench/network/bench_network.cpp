// Load on the room server: full rooms of 6 simulated players speaking the sealed protocol, each
// streaming 20 states a second and timing every state it receives from the sender's send call,
// against a bare sealed ENet relay fed the same streams in the same run. The servers run as
// processes of their own (pinned with CARCITY_BENCH_SERVER_CPUS), so their CPU time and memory
// are theirs alone.
//
//   CARCITY_BENCH_SERVER_CPUS=0,1 taskset -c 2-14 ./build/bench/network/bench_network --benchmark_filter=RoomServerLoad/600/2/1000
#include "platform/network/secure_channel.h"
#include "platform/network/net_client.h"
#include "platform/network/wire.h"
#include "platform/network/enet_setup.h"
#include "platform/network/latency_histogram.h"
#include "tests/support/child_process.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <map>
#include <sched.h>
#include <unordered_map>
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

// Runs a server as a child process, loads it with simulated players from this process, and reports
// what the server spent. A start function fills in a Server, then drive() spreads the bots over
// several BotHosts with a thread for each, waits until they are ready, and raises `measuring` so
// that the CPU readings begin with the steady load. CPU time and memory come from /proc and must
// be read while the child still lives; message rates and server latencies come from the JSON lines
// it writes to a pipe, read to the end once it has been told to stop. The threads share the
// room-ready flags and a count of ready hosts, all atomic.
extern char** environ;

namespace {

using namespace network;
using Clock = std::chrono::steady_clock;
// Also maps a bot's index to its room: bot 13 belongs to room 13 / 6 = 2, and the bot whose
// remainder is 0 (here bot 12) creates that room.
constexpr int kRoomSize = 6;
constexpr double kRate = 20;

// User plus system time the process has used since it started, so a load is measured as the
// difference between two calls.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in parentheses and may itself hold spaces or parentheses, so
    // splitting starts after the last one. Skipping ')' and the space lands on field 3.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    // The fields count clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Resident memory now, converted from the kB of /proc to MiB; 0 if the process is gone or has no
// such line.
double rssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The cores a server is pinned to, from CARCITY_BENCH_SERVER_CPUS ("2,3" or "2-3"); empty: not pinned.
std::vector<int> serverCpus() {
    std::vector<int> out;
    const char* text = std::getenv("CARCITY_BENCH_SERVER_CPUS");
    if (!text) return out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto dash = part.find('-');
        const int a = std::stoi(part.substr(0, dash)), b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
        for (int c = a; c <= b; ++c) out.push_back(c);
    }
    return out;
}

std::string cpuList(const std::vector<int>& cpus) {
    std::string out;
    for (int c : cpus) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

// Microseconds since the benchmark began: every simulated player stamps its states with it.
const Clock::time_point kEpoch = Clock::now();
int32_t nowMicros() { return int32_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count()); }

// The baseline: a bare relay of the same shape, sealed as the game is. Each thread is an ENet
// host of its own (on port + its index); a player's first packet names its room, and each
// later one is opened and sealed again for every other player of that room.
[[noreturn]] void bareRelay(uint16_t port, int threads, KeyPair keys, std::vector<int> cpus) {
    if (!cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cpus) CPU_SET(c, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    ensureEnet();
    struct RelayPeer {
        std::optional<PacketCipher> cipher;
        int32_t room = -1;
    };
    auto run = [&](int index) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = uint16_t(port + index);
        ENetHost* host = enet_host_create(&a, 4095, kChannelCount, 0, 0);
        if (!host) _exit(1);
        host->maximumPacketSize = kMaxMessageBytes + kHandshakeBytes + kSealOverhead;
        std::unordered_map<int32_t, std::vector<ENetPeer*>> rooms;
        ENetEvent e;
        Bytes plain;
        for (;;) {
            int got = enet_host_service(host, &e, 10);
            while (got > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    auto* p = static_cast<RelayPeer*>(e.peer->data);
                    const uint8_t* d = e.packet->data;
                    const size_t n = e.packet->dataLength;
                    if (!p && n >= kHandshakeBytes + kSealOverhead && d[0] == kHandshakeTag) {
                        Key clientKey;
                        std::copy(d + 1, d + kHandshakeBytes, clientKey.begin());
                        auto cipher = PacketCipher::server(keys, clientKey);
                        if (cipher && cipher->open(d + kHandshakeBytes, n - kHandshakeBytes, e.channelID, plain) == PacketCipher::Opened::Ok &&
                            plain.size() == 4) {
                            p = new RelayPeer{std::move(cipher), int32_t(plain[0] | plain[1] << 8 | plain[2] << 16 | plain[3] << 24)};
                            e.peer->data = p;
                            rooms[p->room].push_back(e.peer);
                            const Bytes ok = p->cipher->seal(plain, kRoomChannel);
                            enet_peer_send(e.peer, kRoomChannel, enet_packet_create(ok.data(), ok.size(), ENET_PACKET_FLAG_RELIABLE));
                        }
                    } else if (p && p->cipher->open(d, n, e.channelID, plain) == PacketCipher::Opened::Ok) {
                        for (ENetPeer* other : rooms[p->room])
                            if (other != e.peer) {
                                const Bytes sealed = static_cast<RelayPeer*>(other->data)->cipher->seal(plain, kStateChannel);
                                enet_peer_send(other, kStateChannel, enet_packet_create(sealed.data(), sealed.size(), 0));
                            }
                    }
                    enet_packet_destroy(e.packet);
                }
                got = enet_host_check_events(host, &e);
            }
            enet_host_flush(host);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(run, i);
    run(0);
    _exit(0);
}

struct Server {
    pid_t pid = -1;
    FILE* out = nullptr;
    uint16_t port = 0;
    Key key{};
    int ports = 1; // the bare relay listens on this many ports from `port`
    ~Server() {
        if (pid > 0) { kill(pid, SIGTERM); waitpid(pid, nullptr, 0); }
        if (out) fclose(out);
    }
};

void startRoomServer(Server& s, const std::vector<std::string>& extra = {}, const std::vector<int>& cpus = {}) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> args;
    if (!cpus.empty()) args = {"taskset", "-c", cpuList(cpus)};
    // CARCITY_BENCH_SERVER_WRAP: a command that execs the server, so its pid stays the server's
    // ("env LD_PRELOAD=... DUMP_HEAPTRACK_OUTPUT=..." for a heap profile under the real load).
    if (const char* wrap = std::getenv("CARCITY_BENCH_SERVER_WRAP")) {
        std::istringstream words(wrap);
        for (std::string w; words >> w;) args.push_back(w);
    }
    // CARCITY_BENCH_VERBOSE: the server's notices and figures on stderr as they come.
    const bool verbose = std::getenv("CARCITY_BENCH_VERBOSE") != nullptr;
    for (const char* a : {CARCITY_SERVER_EXE, "--port", "0", "--stats", "1", "--max-rooms", "20000", "--max-players", "200000", "--max-per-address", "100000"})
        args.push_back(a);
    args.insert(args.end(), {"--log-level", verbose ? "info" : "quiet"});
    args.insert(args.end(), extra.begin(), extra.end());
    // CARCITY_BENCH_SERVER_ARGS: more options for every carcity-server of the run ("--busy-players 1800").
    if (const char* more = std::getenv("CARCITY_BENCH_SERVER_ARGS")) {
        std::istringstream words(more);
        for (std::string w; words >> w;) args.push_back(w);
    }
    std::vector<char*> argv;
    for (auto& x : args) argv.push_back(x.data());
    argv.push_back(nullptr);
    posix_spawnp(&s.pid, argv[0], &actions, nullptr, argv.data(), environ);
    close(fds[1]);
    s.out = fdopen(fds[0], "r");
    char line[4096];
    if (!fgets(line, sizeof line, s.out)) throw std::runtime_error("carcity-server did not start");
    const auto ready = nlohmann::json::parse(line);
    s.port = uint16_t(ready.at("listening").get<int>());
    s.key = *keyFromHex(ready.at("publicKey").get<std::string>());
}

void startBareRelay(Server& s, uint16_t port, int threads, const std::vector<int>& cpus) {
    const KeyPair keys = generateKeyPair();
    s.pid = fork();
    if (s.pid == 0) bareRelay(port, threads, keys, cpus);
    s.port = port;
    s.ports = threads;
    s.key = keys.publicKey;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// What the simulated players saw: every receiver times each relayed state from its sender's
// send call to its own receipt.
struct Seen {
    LatencyHistogram latency;
    uint64_t expected = 0, delivered = 0; // receipts owed and made for states sent in the window
    int seated = 0, refused = 0, dropped = 0; // refused: told "server busy" and never seated
    uint64_t busyRefusals = 0, otherRefusals = 0; // other: any other code (a join too early, a limit)
    std::map<std::string, uint64_t> otherReasons;  // shown with CARCITY_BENCH_VERBOSE
    void merge(const Seen& o) {
        latency.merge(o.latency);
        for (const auto& [why, n] : o.otherReasons) otherReasons[why] += n;
        expected += o.expected, delivered += o.delivered;
        seated += o.seated, refused += o.refused, dropped += o.dropped, busyRefusals += o.busyRefusals, otherRefusals += o.otherRefusals;
    }
};

// The measured window, in nowMicros(); states stamped inside it are counted.
struct Window {
    std::atomic<int32_t> from{INT32_MAX}, to{INT32_MAX};
    bool inside(int32_t t) const { return t >= from.load() && t < to.load(); }
};

// Simulated players, many ENet peers to a host and a few dozen hosts to a thread, so that the
// load generator is lighter than the server it loads. A host is one socket, and the kernel
// spreads the server's connections over its workers by source port: a host's peers all meet
// one worker, so hosts are kept small, as if each player had his own.
struct BotPeer {
    ENetPeer* peer = nullptr;
    bool greeted = false, joined = false, asked = false, refused = false;
    int32_t view = 0, seq = 0;
    std::optional<PacketCipher> cipher; // the traffic is sealed as the game's is
    Key ownKey{}, serverKey{};
    bool handshakeSent = false;
    bool answered = false; // the room server's answer came: the session's keys are made
    Bytes handOver; // a seat held on another worker or node
    ENetAddress address{};
    ENetHost* host = nullptr; // the socket this player sends from
    Clock::time_point retryAt{}; // told "server busy": asks again after a while, as a player would
    Clock::time_point seatedAt{};
};

enum class Mode { Rooms, Bare };

struct RoomBoard {
    explicit RoomBoard(size_t rooms) : ready(rooms), seated(rooms) {}
    std::vector<std::atomic<bool>> ready;
    std::vector<std::atomic<int>> seated;
};

class BotHost {
public:
    BotHost(uint16_t port, int ports, const Key& serverKey, size_t count, size_t firstIndex, Mode mode, RoomBoard& board, Window& window)
        : mode_(mode), first_(firstIndex), board_(board), window_(window) {
        // CARCITY_BENCH_PEERS_PER_SOCKET: players a socket (32 by default).
        const char* perSocket = std::getenv("CARCITY_BENCH_PEERS_PER_SOCKET");
        const size_t kPeersPerSocket = std::clamp<size_t>(perSocket ? size_t(std::atoi(perSocket)) : 32, 1, 4095);
        for (size_t i = 0; i < count; i += kPeersPerSocket) {
            ENetHost* h = enet_host_create(nullptr, std::min(kPeersPerSocket, count - i), kChannelCount, 0, 0);
            if (!h) throw std::runtime_error("bot host (are there file descriptors enough? ulimit -n)");
            h->maximumPacketSize = kMaxMessageBytes + kHandshakeBytes + kSealOverhead;
            hosts_.push_back(h);
        }
        peers_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            BotPeer& p = peers_[i];
            enet_address_set_host_ip(&p.address, "127.0.0.1");
            p.address.port = uint16_t(port + int(room(i) % size_t(ports)));
            p.serverKey = serverKey;
            p.host = hosts_[i / kPeersPerSocket];
            p.peer = enet_host_connect(p.host, &p.address, kChannelCount, 0);
            p.peer->data = &p;
        }
    }
    ~BotHost() {
        for (auto& p : peers_)
            if (p.peer) enet_peer_reset(p.peer);
        for (ENetHost* h : hosts_) enet_host_destroy(h);
    }
    size_t size() const { return peers_.size(); }
    size_t ready() const {
        size_t n = 0;
        for (auto& p : peers_) n += p.joined;
        return n;
    }
    size_t room(size_t i) const { return (first_ + i) / kRoomSize; }
    void seal(BotPeer& p, Bytes& b, uint8_t channel) {
        b = p.cipher->seal(b, channel);
        // The bare relay takes the key with the first message; the room server answers the key first.
        if (mode_ == Mode::Bare && !p.handshakeSent) {
            p.handshakeSent = true;
            b.insert(b.begin(), p.ownKey.begin(), p.ownKey.end());
            b.insert(b.begin(), kHandshakeTag);
        }
    }
    void send(BotPeer& p, MsgType t, NetArray f, uint8_t channel = kRoomChannel) {
        Bytes b = encode(t, std::move(f));
        seal(p, b, channel);
        enet_peer_send(p.peer, channel, enet_packet_create(b.data(), b.size(), channel == kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE));
    }
    void connect(BotPeer& p) {
        p.peer = enet_host_connect(p.host, &p.address, kChannelCount, 0);
        p.peer->data = &p;
        p.cipher.reset();
        p.handshakeSent = false;
        p.greeted = false;
        p.asked = false; // a new connection has asked nothing yet
    }
    void seated(BotPeer& p, size_t i) {
        p.joined = true;
        p.seatedAt = Clock::now();
        ++board_.seated[room(i)];
        if ((first_ + i) % kRoomSize == 0) board_.ready[room(i)] = true;
    }
    void refuse(BotPeer& p) {
        p.refused = true;
        p.asked = false;
        p.retryAt = Clock::now() + std::chrono::milliseconds(500);
        ++seen_.busyRefusals;
    }
    // Handles what arrived; the room steps follow the server's answers.
    void service() {
        for (ENetHost* h : hosts_) service(h);
        if (mode_ == Mode::Bare) return;
        const auto now = Clock::now();
        for (size_t i = 0; i < peers_.size(); ++i) {
            BotPeer& p = peers_[i];
            if (!p.greeted || p.asked || p.joined || !p.peer || now < p.retryAt) continue;
            const std::string name = "R" + std::to_string(room(i));
            if ((first_ + i) % kRoomSize == 0) send(p, MsgType::CreateRoom, {name, kRoomSize, 0, true, true, false}), p.asked = true;
            else if (board_.ready[room(i)]) send(p, MsgType::JoinRoom, {name}), p.asked = true;
        }
    }
    void service(ENetHost* host) {
        ENetEvent e;
        Bytes plain;
        while (enet_host_service(host, &e, 0) > 0) {
            auto* p = static_cast<BotPeer*>(e.peer->data);
            if (!p) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                continue;
            }
            const size_t i = size_t(p - peers_.data());
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                const KeyPair own = generateKeyPair();
                p->cipher = PacketCipher::client(own, p->serverKey);
                p->ownKey = own.publicKey;
                p->handshakeSent = false;
                if (mode_ == Mode::Bare) {
                    const uint32_t r = uint32_t(room(i));
                    Bytes b = {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), uint8_t(r >> 24)};
                    seal(*p, b, kRoomChannel);
                    enet_peer_send(p->peer, kRoomChannel, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
                } else {
                    p->answered = false;
                    Bytes handshake{kHandshakeTag};
                    handshake.insert(handshake.end(), own.publicKey.begin(), own.publicKey.end());
                    enet_peer_send(p->peer, kRoomChannel, enet_packet_create(handshake.data(), handshake.size(), ENET_PACKET_FLAG_RELIABLE));
                }
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                p->peer = nullptr;
                // A player not seated yet tries again, as a real one does: a connect slowed past
                // the server's half-open limit is told to, and one refused "server busy" before
                // is no different.
                if (p->joined) {
                    ++seen_.dropped; // a seated player lost: the figure that must stay 0
                    if (std::getenv("CARCITY_BENCH_VERBOSE"))
                        std::fprintf(stderr, "seated player %zu on port %u lost %.1f s after taking his seat (data %u)\n", first_ + i,
                                     unsigned(p->address.port), std::chrono::duration<double>(Clock::now() - p->seatedAt).count(), unsigned(e.data));
                } else {
                    connect(*p);
                }
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE && mode_ == Mode::Rooms && p->cipher && !p->answered) {
                p->answered = p->cipher->takeAnswer(e.packet->data, e.packet->dataLength);
                enet_packet_destroy(e.packet);
                if (p->answered) send(*p, MsgType::Hello, {"carcity", "100", "bot", "", "eu"});
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (p->cipher && p->cipher->open(e.packet->data, e.packet->dataLength, e.channelID, plain) == PacketCipher::Opened::Ok)
                    received(*p, i, plain);
                enet_packet_destroy(e.packet);
            }
        }
    }
    void received(BotPeer& p, size_t i, const Bytes& plain) {
        if (mode_ == Mode::Bare && !p.joined) return seated(p, i);
        if (plain.size() < 2) return;
        const MsgType t = MsgType(plain[1]);
        if (t == MsgType::StateUpdate || t == MsgType::State) {
            Decoded d = decode(plain.data(), plain.size());
            if (!d.message || d.message->fields.size() < 3 || d.message->fields[2].a().size() < 3) return;
            const int32_t sent = d.message->fields[2].a()[2].i();
            if (window_.inside(sent)) {
                ++seen_.delivered;
                seen_.latency.add(std::chrono::microseconds(nowMicros() - sent));
            }
            return;
        }
        if (p.joined) return;
        if (t == MsgType::Welcome) {
            p.greeted = true;
            if (!p.handOver.empty()) send(p, MsgType::JoinReserved, {p.handOver}), p.handOver.clear(), p.asked = true;
        } else if (t == MsgType::Redirect) {
            Decoded d = decode(plain.data(), plain.size());
            const auto& f = d.message->fields;
            p.peer->data = nullptr;
            enet_peer_disconnect_now(p.peer, kGoodbye);
            p.address.port = uint16_t(f[2].i());
            std::copy(f[3].bytes().begin(), f[3].bytes().end(), p.serverKey.begin());
            p.handOver = f[4].bytes();
            connect(p);
        } else if (t == MsgType::OpFailed) {
            Decoded d = decode(plain.data(), plain.size());
            if (d.message->fields[1].i() == kServerBusy) refuse(p);
            else {
                // A join that came too early, or a limit: asked again shortly, as a player would,
                // never in a loop that would itself be the load.
                p.asked = false;
                p.retryAt = Clock::now() + std::chrono::milliseconds(100);
                ++seen_.otherRefusals;
                std::string why = d.message->fields[2].s();
                std::replace_if(why.begin(), why.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
                ++seen_.otherReasons[why];
            }
        } else if (t == MsgType::RoomJoined) {
            Decoded d = decode(plain.data(), plain.size());
            const int32_t number = d.message->fields[7].i();
            p.view = number * 1'000'000 + 1;
            send(p, MsgType::Instantiate, {p.view, "Netlyn Vehicles/Car3", glm::vec3(0), glm::quat(1, 0, 0, 0), false});
            seated(p, i);
        }
    }
    // One slice of the peers each millisecond: real players do not all send at the same instant.
    void stream(size_t slice, size_t slices) {
        for (size_t i = slice; i < peers_.size(); i += slices) {
            BotPeer& p = peers_[i];
            if (!p.joined || !p.peer) continue;
            const int32_t stamp = nowMicros();
            if (window_.inside(stamp)) seen_.expected += uint64_t(std::max(0, board_.seated[room(i)].load() - 1));
            const float x = float(++p.seq);
            send(p, MsgType::State, {p.view, p.seq, NetArray{glm::vec3(x, 0, 1), glm::quat(1, 0, 0, 0), stamp}}, kStateChannel);
        }
        for (ENetHost* h : hosts_) enet_host_flush(h);
    }
    Seen finish() {
        for (auto& p : peers_) seen_.seated += p.joined, seen_.refused += p.refused && !p.joined;
        return seen_;
    }

private:
    std::vector<ENetHost*> hosts_;
    Mode mode_;
    std::vector<BotPeer> peers_;
    size_t first_;
    RoomBoard& board_;
    Window& window_;
    Seen seen_;
};

struct Target {
    uint16_t port;
    Key key;
    int ports = 1;
};

// Runs `players` simulated players against the targets (the bot hosts take turns among them):
// they meet in rooms of six, then stream at kRate for `seconds`; `measuring` is raised once
// every player is seated or refused, and the window closes before the streaming stops, so late
// receipts still count.
Seen drive(int players, const std::vector<Target>& targets, Mode mode, double seconds, std::atomic<bool>& measuring, int botThreads = 6) {
    ensureEnet();
    RoomBoard board(size_t(players / kRoomSize + 1));
    Window window;
    std::vector<std::unique_ptr<BotHost>> hosts;
    const size_t per = size_t((players + botThreads - 1) / botThreads);
    // Hosts hold whole rooms, so a room's creator and joiners share one host's order.
    const size_t perRounded = (per + kRoomSize - 1) / kRoomSize * kRoomSize;
    for (size_t first = 0; first < size_t(players); first += perRounded) {
        const Target& t = targets[hosts.size() % targets.size()];
        hosts.push_back(std::make_unique<BotHost>(t.port, t.ports, t.key, std::min(perRounded, size_t(players) - first), first, mode, board, window));
    }
    std::atomic<size_t> readyCount{0};
    std::atomic<bool> stop{false};
    measuring = false;
    std::vector<std::thread> pool;
    for (auto& h : hosts)
        pool.emplace_back([&, host = h.get()] {
            bool counted = false;
            const size_t slices = size_t(1000 / kRate); // a slice a millisecond
            const auto tick = std::chrono::milliseconds(1);
            auto next = Clock::now();
            // A seated player streams at once, as a real one does, while the others still come in:
            // the server sees the load grow with its rooms.
            for (size_t slice = 0; !stop; slice = (slice + 1) % slices) {
                host->stream(slice, slices);
                host->service();
                if (!counted && host->ready() == host->size()) {
                    counted = true;
                    ++readyCount;
                }
                next += tick;
                std::this_thread::sleep_until(next);
            }
        });
    // Past this, whoever is not seated counts as the surplus the server refused.
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (readyCount.load() < hosts.size() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (readyCount.load() < hosts.size()) {
        size_t ready = 0;
        for (auto& h : hosts) ready += h->ready();
        std::fprintf(stderr, "%zu of %d simulated players seated\n", ready, players);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // settle before measuring
    window.from = nowMicros();
    window.to = window.from + int32_t(seconds * 1e6);
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window's last states arrive
    stop = true;
    for (auto& th : pool) th.join();
    Seen all;
    for (auto& h : hosts) all.merge(h->finish());
    return all;
}

// Cores the server process used while the players streamed, and what the players saw.
Seen driveAndTime(pid_t server, int players, const Target& target, Mode mode, double seconds, double& cores) {
    std::atomic<bool> measuring{false};
    double cpu0 = 0, cpu1 = 0;
    Clock::time_point t0, t1;
    std::thread watcher([&] {
        while (!measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cpu0 = cpuSeconds(server);
        t0 = Clock::now();
        while (measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cpu1 = cpuSeconds(server);
        t1 = Clock::now();
    });
    Seen seen = drive(players, {target}, mode, seconds, measuring);
    watcher.join();
    cores = (cpu1 - cpu0) / std::chrono::duration<double>(t1 - t0).count();
    return seen;
}

// The --stats lines of a server, once it has stopped.
std::vector<nlohmann::json> statsLines(Server& s) {
    kill(s.pid, SIGTERM);
    char line[4096];
    std::vector<nlohmann::json> lines;
    while (fgets(line, sizeof line, s.out)) {
        if (std::getenv("CARCITY_BENCH_VERBOSE")) std::fputs(line, stderr);
        if (line[0] == '{') lines.push_back(nlohmann::json::parse(line)["stats"]);
    }
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
    return lines;
}

void report(benchmark::State& state, const std::string& prefix, const Seen& seen) {
    state.counters[prefix + "p50_ms"] = seen.latency.quantileMicros(0.50) / 1000;
    state.counters[prefix + "p99_ms"] = seen.latency.quantileMicros(0.99) / 1000;
    state.counters[prefix + "delivered_pct"] = seen.expected ? 100.0 * double(seen.delivered) / double(seen.expected) : 0;
    state.counters[prefix + "seated"] = seen.seated;
    state.counters[prefix + "refused"] = seen.refused;
    state.counters[prefix + "dropped"] = seen.dropped;
    state.counters[prefix + "busy_refusals"] = double(seen.busyRefusals);
    state.counters[prefix + "other_refusals"] = double(seen.otherRefusals);
    if (std::getenv("CARCITY_BENCH_VERBOSE"))
        for (const auto& [why, n] : seen.otherReasons) std::fprintf(stderr, "%s refused %llu times: %s\n", prefix.c_str(), (unsigned long long)n, why.c_str());
}

// Full rooms of six streaming at 20 Hz, timed by the players from send call to receipt, through
// carcity-server and then a bare sealed relay of the same shape, in one run, each pinned to the
// same cores (CARCITY_BENCH_SERVER_CPUS) with one worker thread a core (the second argument when
// not pinned). The third argument is the server's flush window in microseconds.
void BM_RoomServerLoad(benchmark::State& state) {
    const int rooms = int(state.range(0));
    const std::vector<int> cpus = serverCpus();
    const int cores = cpus.empty() ? int(state.range(1)) : int(cpus.size());
    const int players = rooms * kRoomSize;
    const double seconds = 8;
    for (auto _ : state) {
        Server room;
        startRoomServer(room, {"--threads", std::to_string(cores), "--flush-micros", std::to_string(state.range(2))}, cpus);
        const double idleRss = rssMiB(room.pid);
        double roomCores = 0;
        const Seen seen = driveAndTime(room.pid, players, {room.port, room.key}, Mode::Rooms, seconds, roomCores);
        const double loadedRss = rssMiB(room.pid);
        const std::vector<nlohmann::json> lines = statsLines(room);
        // The server's own view: its busiest second.
        nlohmann::json busiest;
        for (auto& l : lines)
            if (busiest.is_null() || l["messagesInPerSecond"].get<double>() > busiest["messagesInPerSecond"].get<double>()) busiest = l;
        double kernelDrops = 0, timedOut = 0, refused = 0, connectedPeak = 0;
        for (auto& l : lines) {
            kernelDrops += l.value("kernelDrops", 0.0), timedOut += l.value("timedOut", 0.0), refused += l.value("refusedBusy", 0.0);
            connectedPeak = std::max(connectedPeak, l.value("players", 0.0));
        }

        Server bare;
        startBareRelay(bare, uint16_t(room.port + 64), cores, cpus);
        const double bareIdleRss = rssMiB(bare.pid);
        double bareCores = 0;
        const Seen bareSeen = driveAndTime(bare.pid, players, {bare.port, bare.key, cores}, Mode::Bare, seconds, bareCores);
        const double bareLoadedRss = rssMiB(bare.pid);

        state.counters["players"] = players;
        report(state, "", seen);
        state.counters["server_p99_ms"] = busiest.value("p99Micros", 0.0) / 1000;
        state.counters["server_lag_ms"] = busiest.value("maxLagMicros", 0.0) / 1000;
        const double out = busiest.value("messagesOutPerSecond", 0.0);
        state.counters["datagrams_per_update"] = out > 0 ? busiest.value("datagramsOutPerSecond", 0.0) / out : 0;
        state.counters["kernel_drops"] = kernelDrops;
        state.counters["timed_out"] = timedOut;
        state.counters["refused_busy"] = refused;
        state.counters["connected_peak"] = connectedPeak; // greeted connections at once, over every worker
        state.counters["server_cores"] = roomCores;
        state.counters["KiB_per_room"] = (loadedRss - idleRss) * 1024 / rooms;
        report(state, "bare_", bareSeen);
        state.counters["bare_cores"] = bareCores;
        state.counters["bare_KiB_per_room"] = (bareLoadedRss - bareIdleRss) * 1024 / rooms;
    }
}

// The busiest second of a server's --stats lines, once it has stopped.
nlohmann::json busiestSecond(Server& s) {
    kill(s.pid, SIGTERM);
    char line[4096];
    nlohmann::json best;
    while (fgets(line, sizeof line, s.out))
        if (line[0] == '{') {
            if (std::getenv("CARCITY_BENCH_VERBOSE")) std::fputs(line, stderr);
            auto l = nlohmann::json::parse(line)["stats"];
            if (best.is_null() || l["messagesInPerSecond"].get<double>() > best["messagesInPerSecond"].get<double>()) best = l;
        }
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
    return best;
}

using testsupport::freeTcpPort;

// Nearest-rank quantile on a sorted copy, 0 for an empty list. With 20 values, 0.5 picks index 10
// and 0.99 picks index 19, the largest.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// While the cluster streams: players on node B fetch the region's whole room list, then join a
// room that lives on node A (reservation in Redis, hand-over, handshake with A, seat taken).
void probeListAndJoin(const ConnectSettings& a, const ConnectSettings& b, size_t roomsExpected, int probes,
                      std::vector<double>& listMs, std::vector<double>& joinMs) {
    // Services all the given clients in turn until the condition holds or time runs out. The
    // room's host is passed along with each probe so that its own connection is kept going too.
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
        // The clock starts after the connection is up, so connecting is not part of the list time.
        auto t0 = Clock::now();
        c.joinLobby();
        // The list must hold the expected number of rooms and the probe room on the other node. A
        // probe that times out adds no sample, which is why the sample counts are reported too.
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
        // Pinned: the first half of CARCITY_BENCH_SERVER_CPUS to node A, the rest to node B, a worker a
        // core; not pinned: one worker each.
        const std::vector<int> cpus = serverCpus();
        const std::vector<int> cpusA(cpus.begin(), cpus.begin() + long(cpus.size() / 2)), cpusB(cpus.begin() + long(cpus.size() / 2), cpus.end());
        startRoomServer(a, {"--redis", url, "--threads", std::to_string(std::max<size_t>(1, cpusA.size()))}, cpusA);
        startRoomServer(b, {"--redis", url, "--threads", std::to_string(std::max<size_t>(1, cpusB.size()))}, cpusB);
        std::atomic<bool> measuring{false};
        double cpuA0 = 0, cpuB0 = 0;
        auto t0 = Clock::now();
        std::vector<double> listMs, joinMs;
        ConnectSettings sa, sb;
        sa.port = a.port, sa.serverKey = a.key;
        sb.port = b.port, sb.serverKey = b.key;
        Seen seen;
        std::thread load([&] { seen = drive(perNode * 2, {{a.port, a.key}, {b.port, b.key}}, Mode::Rooms, seconds, measuring); });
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
        report(state, "", seen);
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
BENCHMARK(BM_RoomServerLoad)
    ->Args({50, 1, 1000})
    ->Args({300, 1, 1000})
    ->Args({600, 2, 0})
    ->Args({600, 2, 1000})
    ->Args({1200, 2, 1000})
    ->Args({1200, 4, 1000})
    ->Args({2000, 4, 1000})
    ->Args({2400, 4, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
