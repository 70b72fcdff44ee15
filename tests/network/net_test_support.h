#pragma once
// A room server on a free loopback port and clients that record what they are told.
#include "platform/network/net_client.h"
#include "platform/network/room_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// The events are appended and never cleared, so they tell what has happened since the peer was
// made, not since the last step. lastFailCode likewise keeps its value until the next failure or
// until a test sets it back.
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
        // Only strings and ints are written out and any other kind becomes -1: {"Ann", "3"} sent
        // to RPCChat gives "rpc RPCChat Ann 3".
        for (auto& a : args) text += " " + (a.kind() == network::NetValue::String ? a.s() : std::to_string(a.kind() == network::NetValue::Int ? a.i() : -1));
        events.push_back(text);
    }
    // States are counted and not written to the events, so a stream is checked by its number and
    // last sequence.
    void onState(int32_t v, int32_t seq, const network::NetArray&) override { ++states; lastStateSeq = seq; }
    int states = 0, lastStateSeq = 0;
    bool saw(const std::string& e) const {
        // The whole text must match: "left 2" is not found in "left 2 inactive", and tests rely on
        // telling the two apart.
        for (auto& x : events)
            if (x == e) return true;
        return false;
    }
};

struct Peer {
    Recorder rec;
    // The client holds the recorder's address, so rec must stay declared first: it is then built
    // before the client and destroyed after it.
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
    // Services every client until `done` holds; false after `seconds`. The default is only a
    // backstop for a busy machine: tests wait on what they are about, never on the clock.
    bool until(const std::function<bool()>& done, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (auto& p : peers) p->client.service(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void settle(double seconds) { until([] { return false; }, seconds); }
    // True once the server has dealt with everything `p` sent before this call, and `p` has
    // heard what it answered meanwhile: room messages are handled in order, so the answer to a
    // request sent last comes back after theirs. The request takes over a scene view no test
    // uses, which changes nothing a player sees.
    bool handled(Peer& p) {
        const std::string mark = "owner " + std::to_string(kMarkView) + " ";
        auto marks = [&] {
            return std::count_if(p.rec.events.begin(), p.rec.events.end(), [&](const std::string& e) { return e.rfind(mark, 0) == 0; });
        };
        const auto before = marks();
        p.client.takeOwnership(kMarkView);
        return until([&] { return marks() > before; });
    }

private:
    static constexpr int32_t kMarkView = 999'999;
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
        EXPECT_TRUE(until([&] { return p.client.connected(); })) << nick << " did not connect";
        return p;
    }
    // A player in the room `room`, made or joined.
    Peer& inRoom(const std::string& nick, int ttlMs = 0, const std::string& room = "Room") {
        Peer& p = connected(nick);
        p.client.createRoom(room, {16, ttlMs, true, true}, true);
        EXPECT_TRUE(until([&] { return p.client.inRoom(); })) << nick << " did not get into " << room;
        return p;
    }
    std::unique_ptr<network::ServerThread> server;
};

// A networked object of `p`'s, created on every copy of the room; its view id.
inline int32_t spawn(Peer& p, const std::string& path, bool roomObject = false) {
    network::ObjectInfo o;
    o.viewId = p.client.allocateViewId();
    o.path = path;
    o.roomObject = roomObject;
    p.client.instantiate(o);
    return o.viewId;
}

} // namespace nettest
