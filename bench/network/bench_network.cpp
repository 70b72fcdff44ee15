// Load on the room server: full rooms of 6 simulated players, each streaming 20 states a second,
// against a bare ENet echo server fed the same streams in the same run. The servers run as
// processes of their own, so their CPU time and memory are theirs alone.
//
//   ./build/bench/network/bench_network --benchmark_filter=Rooms/600
#include "platform/network/net_client.h"
#include "platform/network/enet_setup.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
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
    ~Server() {
        if (pid > 0) { kill(pid, SIGTERM); waitpid(pid, nullptr, 0); }
        if (out) fclose(out);
    }
};

void startRoomServer(Server& s) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> args = {CARCITY_SERVER_EXE, "--port", "0", "--stats", "1", "--log-level", "quiet", "--max-rooms", "5000"};
    std::vector<char*> argv;
    for (auto& x : args) argv.push_back(x.data());
    argv.push_back(nullptr);
    posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ);
    close(fds[1]);
    s.out = fdopen(fds[0], "r");
    char line[4096];
    if (!fgets(line, sizeof line, s.out)) throw std::runtime_error("carcity-server did not start");
    s.port = uint16_t(nlohmann::json::parse(line).at("listening").get<int>());
}

void startEchoServer(Server& s, uint16_t port) {
    s.pid = fork();
    if (s.pid == 0) echoServer(port);
    s.port = port;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

struct Bot {
    NetClient client;
    int32_t view = 0;
    int32_t seq = 0;
};

// Runs `players` bots against the server for `seconds`, streaming at kRate; in room mode they
// first meet in rooms of six and each creates its car.
void drive(std::vector<std::unique_ptr<Bot>>& bots, uint16_t port, bool rooms, double seconds, std::atomic<bool>& measuring) {
    ConnectSettings cs;
    cs.port = port;
    for (auto& b : bots) b->client.connect(cs);
    const int threads = 6;
    auto each = [&](auto&& f) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (size_t i = size_t(t); i < bots.size(); i += threads) f(*bots[i], i);
            });
        for (auto& th : pool) th.join();
    };
    auto pumpUntil = [&](auto&& ready, double limit) {
        const auto end = Clock::now() + std::chrono::duration<double>(limit);
        std::atomic<bool> all{false};
        while (!all && Clock::now() < end) {
            std::atomic<int> notReady{0};
            each([&](Bot& b, size_t i) { b.client.service(0); if (!ready(b, i)) ++notReady; });
            all = notReady == 0;
        }
    };
    if (rooms) {
        pumpUntil([](Bot& b, size_t) { return b.client.connected(); }, 60);
        each([](Bot& b, size_t i) { if (i % kRoomSize == 0) b.client.createRoom("R" + std::to_string(i / kRoomSize), {kRoomSize, 0, true, true}); });
        pumpUntil([](Bot& b, size_t i) { return i % kRoomSize != 0 || b.client.inRoom(); }, 60);
        each([](Bot& b, size_t i) { if (i % kRoomSize != 0) b.client.joinRoom("R" + std::to_string(i / kRoomSize)); });
        pumpUntil([](Bot& b, size_t) { return b.client.inRoom(); }, 60);
        each([](Bot& b, size_t) {
            ObjectInfo o;
            o.viewId = b.client.allocateViewId();
            o.path = "Netlyn Vehicles/Car3";
            b.client.instantiate(o);
            b.view = o.viewId;
        });
    } else {
        pumpUntil([](Bot& b, size_t) { return b.client.state() != ClientState::Connecting; }, 60);
    }
    // Streams: every bot sends a pose kRate times a second, spread over the period.
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds + 2);
    measuring = false;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const auto period = std::chrono::duration<double>(1.0 / kRate);
            auto next = Clock::now();
            while (Clock::now() < end) {
                for (size_t i = size_t(t); i < bots.size(); i += threads) {
                    Bot& b = *bots[i];
                    const float x = float(++b.seq);
                    const NetArray pose = {glm::vec3(x, 0, 1), glm::quat(1, 0, 0, 0)};
                    if (rooms) b.client.sendState(b.view, b.seq, pose);
                    else b.client.sendRaw(encode(MsgType::State, {b.view, b.seq, pose}), kStateChannel, false);
                    b.client.service(0);
                }
                next += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(next);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(2)); // settle before measuring
    measuring = true;
    for (auto& th : pool) th.join();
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
        std::vector<std::unique_ptr<Bot>> bots;
        for (int i = 0; i < players; ++i) bots.push_back(std::make_unique<Bot>());
        std::atomic<bool> measuring{false};
        double cpu0 = 0;
        auto t0 = Clock::now();
        std::thread watcher([&] {
            while (!measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            cpu0 = cpuSeconds(room.pid);
            t0 = Clock::now();
        });
        drive(bots, room.port, true, seconds, measuring);
        watcher.join();
        const double roomCpu = (cpuSeconds(room.pid) - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
        const double loadedRss = rssMiB(room.pid);
        // The last full stats line of the loaded run.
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
        bots.clear();

        // The bare echo server, the same streams.
        Server echo;
        startEchoServer(echo, uint16_t(room.port + 1));
        for (int i = 0; i < players; ++i) bots.push_back(std::make_unique<Bot>());
        measuring = false;
        double echoCpu0 = 0;
        auto e0 = Clock::now();
        std::thread echoWatcher([&] {
            while (!measuring) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            echoCpu0 = cpuSeconds(echo.pid);
            e0 = Clock::now();
        });
        drive(bots, echo.port, false, seconds, measuring);
        echoWatcher.join();
        const double echoCpu = (cpuSeconds(echo.pid) - echoCpu0) / std::chrono::duration<double>(Clock::now() - e0).count();
        bots.clear();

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

} // namespace

BENCHMARK(BM_RoomServerLoad)->Arg(100)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
