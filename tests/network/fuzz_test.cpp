// Random and mutated messages at a live server, which must go on serving its good clients.
#include "net_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

using namespace network;
using nettest::Network;
using nettest::Peer;

namespace {

// Valid messages of every client type, to mutate.
std::vector<Bytes> seeds() {
    // Starting from well-formed messages lets much of the damage land deep inside the fields,
    // where plain noise would seldom get.
    return {
        encode(MsgType::Hello, {"carcity", "100", "n", "u", "eu"}),
        encode(MsgType::CreateRoom, {"Room", 6, 0, true, true, true}),
        encode(MsgType::JoinRoom, {"Room"}),
        encode(MsgType::Rejoin, {"Room", Bytes(16, 1)}),
        encode(MsgType::SetProps, {NetArray{"IsPlayerReady", true}}),
        encode(MsgType::Instantiate, {1000001, "Car", glm::vec3(0), glm::quat(1, 0, 0, 0), false}),
        encode(MsgType::Rpc, {1000001, "RPCChat", false, true, NetArray{"a", "b"}}),
        encode(MsgType::State, {1000001, 1, NetArray{glm::vec3(1), glm::quat(1, 0, 0, 0)}}),
        encode(MsgType::Destroy, {1000001}),
        encode(MsgType::TakeOwnership, {1000001}),
        encode(MsgType::LeaveRoom, {true}),
        encode(MsgType::LoadScene, {"X"}),
    };
}

// One result in eight is noise of 1 to 64 bytes; the others are a seed with one to four edits. The
// buffer must never become empty, because pick(0) would wrap its upper bound and b[0] would not
// exist. Truncating therefore keeps pick(size) + 1 bytes, which is at least one and at most all of
// them.
Bytes mutate(std::mt19937& rng, const std::vector<Bytes>& seeds) {
    // Gives an index from 0 to n - 1, so n must not be zero.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    if (pick(8) == 0) { // pure noise
        Bytes b(pick(64) + 1);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    }
    Bytes b = seeds[pick(seeds.size())];
    const size_t edits = pick(4) + 1;
    for (size_t e = 0; e < edits; ++e) {
        switch (pick(4)) {
        case 0: b[pick(b.size())] = uint8_t(rng()); break;                              // flip a byte
        case 1: b.resize(pick(b.size()) + 1); break;                                    // truncate
        case 2: b.insert(b.begin() + long(pick(b.size())), uint8_t(rng())); break;      // insert
        default: b.push_back(uint8_t(rng())); break;                                    // extend
        }
    }
    // Three mutated messages in four get the right version back. The rest keep whatever first byte
    // the edits left, so the version check is exercised too.
    if (pick(4) != 0) b[0] = kWireVersion; // mostly past the version check, into the decoder
    return b;
}

} // namespace

TEST(Fuzz, ServerKeepsServingGoodClientsThroughAHundredThousandBadMessages) {
    ServerOptions o = Network::calm();
    o.messagesPerSecond = 1e6; // this test is about content, not rate
    // With the default limit the fuzzers would be cut off for their bad messages, as the next test
    // shows, and the flood would dry up.
    o.maxBadPerSecond = 1 << 30;
    Network net(o);
    Peer& a = net.connected("Ann");
    a.client.createRoom("Good", {6, 0, true, true});
    ASSERT_TRUE(net.until([&] { return a.client.inRoom(); }));
    Peer& b = net.connected("Bob");
    b.client.joinRoom("Good");
    ASSERT_TRUE(net.until([&] { return b.client.inRoom(); }));

    std::vector<Peer*> fuzzers;
    for (int i = 0; i < 8; ++i) fuzzers.push_back(&net.add("fuzz" + std::to_string(i)));
    ASSERT_TRUE(net.until([&] { for (auto* f : fuzzers) if (!f->client.connected()) return false; return true; }));

    // Plain UDP noise straight at the port, beside the ENet traffic.
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(net.server->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // The fixed seed repeats the same sequence of draws, but how many are used depends on timing,
    // since the loop runs until the server has counted enough.
    std::mt19937 rng(20261223);
    const auto base = seeds();
    constexpr int kMessages = 100'000;
    uint64_t arrived = 0; // counted by the server itself
    int sent = 0, chat = 0;
    // The loop adds up messagesIn over successive calls, taking each reading as what came since
    // the one before. This first call throws away what the setup sent.
    net.server->stats();
    // The loop ends on what arrived, not on what was sent, since unreliable messages may be lost
    // and a disconnected fuzzer sends nothing.
    for (int round = 0; arrived < kMessages; ++round) {
        if (round % 20 == 19) arrived += net.server->stats().messagesIn;
        for (Peer* f : fuzzers) {
            if (!f->client.connected()) {
                // Reconnects only from Disconnected, so an attempt already under way is not
                // started again. Until it is connected, the fuzzer skips its sends.
                if (f->client.state() == ClientState::Disconnected) f->client.connect(f->client.settings());
                continue;
            }
            for (int k = 0; k < 50; ++k, ++sent) {
                const Bytes m = mutate(rng, base);
                // Channel and reliability are random too, so messages also turn up on channels
                // where their type does not belong.
                f->client.sendRaw(m, uint8_t(rng() % kChannelCount), rng() % 2);
            }
        }
        for (int k = 0; k < 20; ++k, ++sent) {
            Bytes noise(rng() % 200 + 1);
            for (auto& x : noise) x = uint8_t(rng());
            sendto(udp, noise.data(), noise.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        // chat is both the number of calls made and the next call's number, so after the loop the
        // last call sent is chat - 1.
        a.client.rpc(5, "RPCChat", false, false, {"Ann", std::to_string(chat++)});
            for (auto& p : net.peers) p->client.service(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    close(udp);
    EXPECT_GE(sent, kMessages);
    // The calls are expected in order, so once the last one is seen the earlier ones must already
    // be recorded and can be counted without further waiting.
    ASSERT_TRUE(net.until([&] { return b.rec.saw("rpc RPCChat Ann " + std::to_string(chat - 1)); }, 15));
    // Every call of the good client arrived, once and in order.
    std::vector<std::string> got;
    for (auto& e : b.rec.events)
        if (e.rfind("rpc RPCChat Ann ", 0) == 0) got.push_back(e);
    ASSERT_EQ(int(got.size()), chat);
    for (int i = 0; i < chat; ++i) ASSERT_EQ(got[size_t(i)], "rpc RPCChat Ann " + std::to_string(i));
    // A floor on the refusals shows that the mutations really produced broken messages and not
    // mostly harmless ones.
    EXPECT_GT(net.server->badMessagesTotal(), 10'000u);
    EXPECT_TRUE(a.client.inRoom() && b.client.inRoom());
    // And a newcomer still gets in, asking again while the flood keeps the server busy.
    Peer& c = net.connected("Cem");
    for (int attempt = 0; attempt < 20 && !c.client.inRoom(); ++attempt) {
        // Noting the count before asking makes the wait below end on a new refusal and not on one
        // from an earlier attempt.
        const int failures = c.rec.failures;
        c.client.joinRoom("Good");
        ASSERT_TRUE(net.until([&] { return c.client.inRoom() || c.rec.failures > failures; }));
        if (!c.client.inRoom()) {
            // Being busy is the only refusal accepted here. Twenty attempts with a quarter of a
            // second between them give the server about five seconds to catch up.
            ASSERT_EQ(c.rec.lastFailCode, kServerBusy) << c.rec.lastFailMessage;
            net.settle(0.25);
        }
    }
    EXPECT_TRUE(c.client.inRoom());
}

TEST(Fuzz, APeerThatKeepsSendingBadMessagesIsDisconnected) {
    // The default options here are those of calm(), which only stops the server refusing for load;
    // the limit on bad messages is untouched.
    Network net; // default limits
    Peer& bad = net.connected("bad");
    // The version byte is right, so the message is judged on what follows it. Sending reliably
    // means that packet loss cannot thin out the fifty.
    for (int i = 0; i < 50; ++i) bad.client.sendRaw(Bytes{kWireVersion, 250, 0x90}, kRoomChannel, true);
    EXPECT_TRUE(net.until([&] { return bad.rec.saw("disconnected"); }));
    Peer& good = net.connected("good"); // the server is still there for others
    EXPECT_TRUE(good.client.connected());
}
