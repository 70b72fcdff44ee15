// Sealed traffic: the cipher's own rules, then a live server that refuses a client with the
// wrong server key, plain packets, tampered packets and replays.
#include "net_test_support.h"

#include "platform/network/enet_setup.h"
#include "platform/network/secure_channel.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace network;

namespace {

// The keys are declared before the ciphers because members initialise in declaration order, and
// each cipher is built from its own key pair and the other side's public key. No handshake answer
// is taken here, so both ends work from the keys alone.
struct CipherPair {
    KeyPair server = generateKeyPair(), client = generateKeyPair();
    PacketCipher up = *PacketCipher::client(client, server.publicKey);
    PacketCipher down = *PacketCipher::server(server, client.publicKey);
};

// Returns the verdict and throws the plain text away. An Ok still marks the packet as seen in `c`,
// so the order of calls within a test matters.
PacketCipher::Opened openOn(PacketCipher& c, const Bytes& sealed, uint8_t channel = kRoomChannel) {
    Bytes plain;
    return c.open(sealed.data(), sealed.size(), channel, plain);
}

} // namespace

TEST(SecureChannel, OpensEachPacketOnceInAnyOrderAndRefusesTamperingAndTheWrongKey) {
    CipherPair p;
    const Bytes message = encode(MsgType::JoinLobby, {});
    const Bytes first = p.up.seal(message, kRoomChannel), second = p.up.seal(message, kRoomChannel);
    Bytes plain;
    ASSERT_EQ(p.down.open(second.data(), second.size(), kRoomChannel, plain), PacketCipher::Opened::Ok);
    EXPECT_EQ(plain, message);
    EXPECT_EQ(openOn(p.down, first), PacketCipher::Opened::Ok) << "an earlier packet arriving late still opens";
    EXPECT_EQ(openOn(p.down, second), PacketCipher::Opened::Replayed);
    EXPECT_EQ(openOn(p.down, first), PacketCipher::Opened::Replayed);

    const Bytes third = p.up.seal(message, kRoomChannel);
    // XOR with 0x40 flips one bit whatever the byte held, so no copy can equal the original.
    for (size_t at : {size_t(0), size_t(9), third.size() - 1}) {
        Bytes bad = third;
        bad[at] ^= 0x40;
        EXPECT_EQ(openOn(p.down, bad), PacketCipher::Opened::Failed) << "byte " << at;
    }
    EXPECT_EQ(openOn(p.down, third, kStateChannel), PacketCipher::Opened::Failed) << "moved to another channel";
    EXPECT_EQ(openOn(p.down, Bytes(third.begin(), third.begin() + 10)), PacketCipher::Opened::Failed);
    EXPECT_EQ(openOn(p.down, message), PacketCipher::Opened::Failed) << "plain";
    // This has to come after the failed copies: an Ok uses the packet up, and the point is that a
    // forged copy cannot block the genuine one behind it.
    EXPECT_EQ(openOn(p.down, third), PacketCipher::Opened::Ok) << "failed copies did not use up its counter";

    // The server's packets are sealed with the other key: the client's own do not open as them.
    EXPECT_EQ(openOn(p.up, p.up.seal(message, kRoomChannel)), PacketCipher::Opened::Failed);
    const KeyPair stranger = generateKeyPair();
    PacketCipher wrong = *PacketCipher::client(p.client, stranger.publicKey);
    EXPECT_EQ(openOn(p.down, wrong.seal(message, kRoomChannel)), PacketCipher::Opened::Failed);
}

TEST(SecureChannel, ReplayWindowForgetsOnlyWhatIsTooOldToTell) {
    for (const uint64_t size : {ReplayWindow::kSize, ReplayWindow::kServerSize}) {
        SCOPED_TRACE(size);
        ReplayWindow w(size);
        EXPECT_TRUE(w.accept(5));
        EXPECT_TRUE(w.accept(3));
        EXPECT_FALSE(w.accept(3));
        // With 70 as the newest number, 5 lies 65 behind it and 6 lies 64 behind, so both lookups
        // below fall outside a single 64-bit word.
        EXPECT_TRUE(w.accept(70));
        EXPECT_FALSE(w.accept(5)) << "seen before the window reached past its first word";
        EXPECT_TRUE(w.accept(6));
        EXPECT_FALSE(w.accept(70));
        // With size + 4 as the newest, 4 lies exactly `size` behind and is refused though it was
        // never accepted, while size + 3 lies one behind and is still judged by its own mark.
        EXPECT_TRUE(w.accept(size + 4));
        EXPECT_FALSE(w.accept(4)) << "beyond the window: refused, whether seen or not";
        EXPECT_TRUE(w.accept(size + 3)) << "within the window and unseen";
        EXPECT_FALSE(w.accept(size + 4));
        EXPECT_TRUE(w.accept(10 * size)) << "a jump clears the window";
        EXPECT_FALSE(w.accept(10 * size));
        // The number one behind the newest was also marked before the jump, so a mark carried over
        // would refuse this one.
        EXPECT_TRUE(w.accept(10 * size - 1));
    }
}

TEST(SecureChannel, KeyFilesAreMadeOnceAndCheckedWhenRead) {
    // The process id keeps parallel runs apart, and the removal clears what an earlier process
    // with the same id left. The directory is not made here, so the first load has to create it
    // along with the key.
    const auto dir = std::filesystem::temp_directory_path() / ("carcity-keys-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const KeyPair made = loadOrCreateKeyFile(dir / "server.key");
    EXPECT_EQ(loadOrCreateKeyFile(dir / "server.key").publicKey, made.publicKey);
    EXPECT_EQ(std::filesystem::status(dir / "server.key").permissions() & std::filesystem::perms::others_read, std::filesystem::perms::none);
    EXPECT_EQ(keyFromHex(keyToHex(made.publicKey)), made.publicKey);
    for (const char* text : {"", "abc", "zz00000000000000000000000000000000000000000000000000000000000000"}) {
        EXPECT_FALSE(keyFromHex(text)) << text;
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the load. Opening truncates, so each text replaces the last one.
        std::ofstream(dir / "bad.key") << text;
        EXPECT_THROW(loadOrCreateKeyFile(dir / "bad.key"), std::runtime_error) << text;
    }
    std::filesystem::remove_all(dir);
}

namespace {

// A client on ENet alone, so a test can send exactly the bytes it wants.
struct RawClient {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool disconnected = false;
    uint32_t disconnectData = 0;
    // Payloads in order of arrival, still sealed. The channel is not kept, which is why `replies`
    // further down tries two.
    std::vector<Bytes> received;
    // Only starts the connection; `connect` has to run next to finish it. The null address makes a
    // host that takes no incoming connections.
    explicit RawClient(uint16_t port) {
        ensureEnet();
        host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, kChannelCount, 0);
    }
    ~RawClient() {
        if (!disconnected) enet_peer_reset(peer);
        enet_host_destroy(host);
    }
    // Runs for the whole time given, not just until something arrives, unless the server
    // disconnects. A connect event would be swallowed here, so `connect` has to come first.
    void service(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent e;
        while (std::chrono::steady_clock::now() < end && !disconnected) {
            if (enet_host_service(host, &e, 5) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true, disconnectData = e.data;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
        }
    }
    bool connect() {
        ENetEvent e;
        return enet_host_service(host, &e, 2000) > 0 && e.type == ENET_EVENT_TYPE_CONNECT;
    }
    // ENet copies the bytes, so `b` may go away after the call. Reliable packets on one channel
    // arrive in the order sent, which the tests with tampered and repeated packets count on. The
    // flush sends at once instead of at the next `service`.
    void send(const Bytes& b) {
        enet_peer_send(peer, kRoomChannel, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

const Bytes hello = encode(MsgType::Hello, {"carcity", "100", "raw", "", "eu"});

// A session's keys, after the handshake and the server's answer: `up` seals what the client
// sends, `down` opens what the server sends.
struct Session {
    PacketCipher up, down;
};
Session handshake(RawClient& raw, const Key& serverKey) {
    const KeyPair own = generateKeyPair();
    PacketCipher c = *PacketCipher::client(own, serverKey);
    // The braces make a one-byte vector holding the tag; parentheses would make a vector of that
    // many zeros. The public key follows, and the whole packet travels in the clear.
    Bytes first{kHandshakeTag};
    first.insert(first.end(), own.publicKey.begin(), own.publicKey.end());
    raw.send(first);
    for (int i = 0; i < 100 && raw.received.empty(); ++i) raw.service(10);
    EXPECT_FALSE(raw.received.empty()) << "the server answers the handshake";
    // Copied before the answer is taken, so each cipher takes the answer exactly once.
    PacketCipher down = c;
    if (!raw.received.empty()) {
        EXPECT_TRUE(c.takeAnswer(raw.received.front().data(), raw.received.front().size()));
        EXPECT_TRUE(down.takeAnswer(raw.received.front().data(), raw.received.front().size()));
        raw.received.erase(raw.received.begin());
    }
    return {c, down};
}

// The server thread publishes its count after each poll.
uint64_t droppedSoon(const ServerThread& server, uint64_t expected) {
    for (int i = 0; i < 200 && server.droppedPacketsTotal() < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return server.droppedPacketsTotal();
}

} // namespace

TEST(SecureServer, AClientWithTheWrongServerKeyIsRefused) {
    nettest::Network net;
    network::ConnectSettings s;
    s.port = net.server->port();
    s.serverKey = generateKeyPair().publicKey;
    s.nickname = "Lost";
    nettest::Peer peer;
    ASSERT_TRUE(peer.client.connect(s));
    for (int i = 0; i < 400 && peer.client.state() != ClientState::Disconnected; ++i) {
        peer.client.service(5);
    }
    EXPECT_EQ(peer.client.state(), ClientState::Disconnected);
    EXPECT_FALSE(peer.rec.saw("connected"));
    EXPECT_NE(peer.client.lastRefusal().find("server key"), std::string::npos) << peer.client.lastRefusal();

    s.serverKey.reset();
    EXPECT_FALSE(peer.client.connect(s)) << "no key, no connection";
}

TEST(SecureServer, PlainPacketsAreRefusedAndTheConnectionClosed) {
    nettest::Network net;
    RawClient raw(net.server->port());
    ASSERT_TRUE(raw.connect());
    raw.send(hello);
    raw.service(1500);
    EXPECT_TRUE(raw.received.empty()) << "nothing is said to a client that speaks in the clear";
    EXPECT_TRUE(raw.disconnected);
    EXPECT_EQ(raw.disconnectData, kDisconnectBadHandshake);
    EXPECT_EQ(droppedSoon(*net.server, 1), 1u);
}

TEST(SecureServer, TamperedAndReplayedPacketsAreDroppedAndTheSessionGoesOn) {
    nettest::Network net;
    RawClient raw(net.server->port());
    ASSERT_TRUE(raw.connect());
    Session session = handshake(raw, net.server->publicKey());
    PacketCipher& up = session.up;
    PacketCipher& down = session.down;
    const Bytes first = up.seal(hello, kRoomChannel);
    raw.send(first);
    // Trying the wrong channel first does no harm: it gives Failed, which leaves the packet's
    // counter unused for the second try. The list is cleared, so each call reports only what came
    // since the last.
    auto replies = [&] {
        std::vector<MsgType> types;
        for (const Bytes& b : raw.received) {
            Bytes plain;
            if (down.open(b.data(), b.size(), kRoomChannel, plain) == PacketCipher::Opened::Ok ||
                down.open(b.data(), b.size(), kLobbyChannel, plain) == PacketCipher::Opened::Ok)
                types.push_back(decode(plain.data(), plain.size()).message->type);
        }
        raw.received.clear();
        return types;
    };
    raw.service(300);
    EXPECT_EQ(replies(), std::vector<MsgType>{MsgType::Welcome});

    const Bytes create = up.seal(encode(MsgType::CreateRoom, {"Sealed", 6, 0, true, true, false}), kRoomChannel);
    Bytes tampered = create;
    tampered[12] ^= 1;
    // The tampered copy goes ahead of the genuine packet, so it would show if the server let it
    // use up the counter. Three drops are expected: this copy, the second `create` and the
    // repeated `first`.
    raw.send(tampered);
    raw.send(create);
    raw.send(create);  // the same packet again
    raw.send(first);   // and the first one again
    raw.service(300);
    EXPECT_EQ(droppedSoon(*net.server, 3), 3u);
    const auto after = replies();
    EXPECT_EQ(std::count(after.begin(), after.end(), MsgType::RoomJoined), 1) << "the room was made once";
    EXPECT_FALSE(raw.disconnected);
}

TEST(SecureServer, ARecordedSessionSentAgainOpensNothing) {
    nettest::Network net;
    std::vector<Bytes> recorded;
    {
        RawClient raw(net.server->port());
        ASSERT_TRUE(raw.connect());
        const KeyPair own = generateKeyPair();
        Bytes first{kHandshakeTag};
        first.insert(first.end(), own.publicKey.begin(), own.publicKey.end());
        raw.send(first);
        for (int i = 0; i < 100 && raw.received.empty(); ++i) raw.service(10);
        ASSERT_FALSE(raw.received.empty());
        PacketCipher up = *PacketCipher::client(own, net.server->publicKey());
        ASSERT_TRUE(up.takeAnswer(raw.received.front().data(), raw.received.front().size()));
        recorded = {first, up.seal(hello, kRoomChannel), up.seal(encode(MsgType::CreateRoom, {"Once", 6, 60000, true, true, false}), kRoomChannel)};
        for (size_t i = 1; i < recorded.size(); ++i) raw.send(recorded[i]);
        raw.service(300);
        // Shows that the recorded bytes do work in their own session; without this, silence on the
        // second connection would prove nothing.
        ASSERT_EQ(net.server->stats().rooms, 1);
    }
    // The same bytes on a new connection: the answer's fresh bytes make other keys.
    RawClient again(net.server->port());
    ASSERT_TRUE(again.connect());
    const uint64_t dropped = net.server->droppedPacketsTotal();
    for (const Bytes& b : recorded) again.send(b);
    again.service(1000);
    EXPECT_TRUE(again.disconnected);
    EXPECT_EQ(again.disconnectData, kDisconnectBadHandshake);
    EXPECT_GT(droppedSoon(*net.server, dropped + 1), dropped);
    EXPECT_LE(again.received.size(), 1u) << "at most the answer to the handshake, nothing more";
}
