// The cost of sealing per packet: one state update sent from a client host to a server host
// over loopback and received there, plain and sealed (seal before sending, open on arrival).
//
//   ./build/bench/network/bench_network --benchmark_filter=Packet
#include "platform/network/enet_setup.h"
#include "platform/network/secure_channel.h"
#include "platform/network/wire.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <stdexcept>

namespace {

using namespace network;

// Connects two ENet hosts in one process over loopback and sends a single datagram at a time from
// client to server, so that the benchmarks below can time a packet's whole way. One thread
// services both ends, which is why the constructor alternates between them until the connection is
// up, and throws if it never is. roundTrip() passes the received bytes to a callback before
// freeing them, so they must not be kept. The sealed benchmark adds sealing before the send and
// opening in that callback, and the last one times these two without a socket.
struct LoopbackPair {
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    LoopbackPair() {
        ensureEnet();
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        // Port 0 lets the system choose a free port, which is read back from the socket below.
        a.port = 0;
        server = enet_host_create(&a, 4, kChannelCount, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        client = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        bound.host = a.host;
        peer = enet_host_connect(client, &bound, kChannelCount, 0);
        ENetEvent e;
        // Each round waits at most 1 ms per host, so the attempt is given up after about 0.4
        // seconds.
        for (int i = 0; i < 200 && peer->state != ENET_PEER_STATE_CONNECTED; ++i) {
            enet_host_service(client, &e, 1);
            enet_host_service(server, &e, 1);
        }
        if (peer->state != ENET_PEER_STATE_CONNECTED) throw std::runtime_error("loopback ENet pair did not connect");
    }
    ~LoopbackPair() {
        enet_peer_reset(peer);
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
    // Sends one datagram and waits for it on the server side; `onArrival` sees its bytes.
    template <class F> void roundTrip(const Bytes& bytes, F&& onArrival) {
        enet_peer_send(peer, kStateChannel, enet_packet_create(bytes.data(), bytes.size(), 0));
        // Pushes the datagram out at once; the client host is not serviced in the loop below.
        enet_host_flush(client);
        ENetEvent e;
        for (;;) {
            // Other events, such as the server's own notice of the connection, are passed over.
            if (enet_host_service(server, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
                onArrival(e.packet->data, e.packet->dataLength);
                enet_packet_destroy(e.packet);
                return;
            }
        }
    }
};

const Bytes& stateUpdate() {
    // Encoded once and kept, so the timed loops do not include the cost of encoding.
    static const Bytes b = encode(MsgType::State, {1'000'001, 7, NetArray{glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0)}});
    return b;
}

void BM_PacketPlainEnet(benchmark::State& state) {
    LoopbackPair pair;
    size_t bytes = 0;
    for (auto _ : state) pair.roundTrip(stateUpdate(), [&](const uint8_t*, size_t n) { bytes += n; });
    benchmark::DoNotOptimize(bytes);
    state.counters["bytes_per_packet"] = double(stateUpdate().size());
}

void BM_PacketSealedEnet(benchmark::State& state) {
    LoopbackPair pair;
    const KeyPair serverKeys = generateKeyPair(), clientKeys = generateKeyPair();
    // Each side combines its own key pair with the other's public key, so what the sender seals
    // the receiver can open.
    auto sender = PacketCipher::client(clientKeys, serverKeys.publicKey);
    auto receiver = PacketCipher::server(serverKeys, clientKeys.publicKey);
    Bytes plain;
    size_t opened = 0;
    for (auto _ : state)
        pair.roundTrip(sender->seal(stateUpdate(), kStateChannel),
                       [&](const uint8_t* d, size_t n) { opened += receiver->open(d, n, kStateChannel, plain) == PacketCipher::Opened::Ok; });
    // Checked after the loop: a packet that failed to open would have made the timing meaningless.
    if (opened != size_t(state.iterations())) state.SkipWithError("a sealed packet did not open");
    state.counters["bytes_per_packet"] = double(stateUpdate().size() + kSealOverhead);
}

// Sealing and opening alone, without the socket.
void BM_SealAndOpen(benchmark::State& state) {
    const KeyPair serverKeys = generateKeyPair(), clientKeys = generateKeyPair();
    auto sender = PacketCipher::client(clientKeys, serverKeys.publicKey);
    auto receiver = PacketCipher::server(serverKeys, clientKeys.publicKey);
    Bytes plain;
    for (auto _ : state) {
        const Bytes sealed = sender->seal(stateUpdate(), kStateChannel);
        // Keeps the compiler from discarding a result that nothing else uses.
        benchmark::DoNotOptimize(receiver->open(sealed.data(), sealed.size(), kStateChannel, plain));
    }
}

} // namespace

BENCHMARK(BM_PacketPlainEnet);
BENCHMARK(BM_PacketSealedEnet);
BENCHMARK(BM_SealAndOpen);
