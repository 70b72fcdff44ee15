#pragma once
// A room server on a free loopback port and clients that record what they are told.
#include "platform/network/net_client.h"
#include "platform/network/room_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct Recorder : network::ClientListener {
    std::vector<std::string> events; // "entered 2", "left 2 inactive", "rpc Chat a:b" ...
    std::vector<network::ObjectInfo> joinedObjects;
    std::vector<network::RoomInfo> lastList;
    int failures = 0, lastFailCode = 0;
    std::string lastFailMessage;
    void onConnectedToMaster() override { events.push_back("connected"); }
    void onDisconnected(const std::string& c) override { events.push_back("disconnected"); }
    void onJoinedRoom(const std::vector<network::ObjectInfo>& o) override { joinedObjects = o; events.push_back("joined"); }
    void onLeftRoom() override { events.push_back("leftroom"); }
    void onRoomList(const std::vector<network::RoomInfo>& l) override { lastList = l; events.push_back("list"); }
    void onOperationFailed(network::MsgType, int code, const std::string& m) override { ++failures; lastFailCode = code; lastFailMessage = m; }
    void onPlayerEntered(const network::PlayerInfo& p) override { events.push_back("entered " + std::to_string(p.number)); }
    void onPlayerLeft(const network::PlayerInfo& p, bool inactive) override {
        events.push_back("left " + std::to_string(p.number) + (inactive ? " inactive" : ""));
    }
    void onMasterSwitched(int32_t n) override { events.push_back("master " + std::to_string(n)); }
    void onPlayerProps(const network::PlayerInfo& p, const network::Props&) override { events.push_back("props " + std::to_string(p.number)); }
    void onSceneLoad(const std::string& s) override { events.push_back("scene " + s); }
    void onInstantiated(const network::ObjectInfo& o) override { events.push_back("created " + std::to_string(o.viewId)); }
    void onDestroyed(int32_t v) override { events.push_back("destroyed " + std::to_string(v)); }
    void onOwnerChanged(int32_t v, int32_t c) override { events.push_back("owner " + std::to_string(v) + " " + std::to_string(c)); }
    void onRpc(int32_t, const std::string& method, int32_t, const network::NetArray& args) override {
        std::string text = "rpc " + method;
        for (auto& a : args) text += " " + (a.kind() == network::NetValue::String ? a.s() : std::to_string(a.kind() == network::NetValue::Int ? a.i() : -1));
        events.push_back(text);
    }
    void onState(int32_t v, int32_t seq, const network::NetArray&) override { ++states; lastStateSeq = seq; }
    int states = 0, lastStateSeq = 0;
    bool saw(const std::string& e) const {
        for (auto& x : events)
            if (x == e) return true;
        return false;
    }
};

struct Peer {
    Recorder rec;
    network::NetClient client{&rec};
};

// Clients serviced together, on whatever servers they connect to.
struct Peers {
    std::vector<std::unique_ptr<Peer>> peers;
    Peer& add(network::ConnectSettings s, const std::string& nick) {
        peers.push_back(std::make_unique<Peer>());
        s.nickname = nick;
        peers.back()->client.connect(s);
        return *peers.back();
    }
    // Services every client until `done` holds; false after `seconds`.
    bool until(const std::function<bool()>& done, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (auto& p : peers) p->client.service(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void settle(double seconds) { until([] { return false; }, seconds); }
};

// A room server in this process, and its clients.
class Network : public Peers {
public:
    // A server that turns nobody away for load unless a test asks it to: under the sanitizers a
    // big room's turn is slow enough to look busy.
    static network::ServerOptions calm() {
        network::ServerOptions o;
        o.refuseWhenBusy = false;
        return o;
    }
    explicit Network(network::ServerOptions o = calm()) {
        o.port = 0;
        o.logLevel = 0;
        server = std::make_unique<network::ServerThread>(o);
    }
    Peer& add(const std::string& nick, const std::string& region = "eu", const std::string& version = "100") {
        network::ConnectSettings s;
        s.port = server->port();
        s.serverKey = server->publicKey();
        s.region = region;
        s.gameVersion = version;
        return Peers::add(s, nick);
    }
    Peer& connected(const std::string& nick, const std::string& region = "eu") {
        Peer& p = add(nick, region);
        until([&] { return p.client.connected(); });
        return p;
    }
    std::unique_ptr<network::ServerThread> server;
};

} // namespace nettest
