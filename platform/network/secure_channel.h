#pragma once
// Encrypted, authenticated traffic between client and server, on libsodium. At connect the
// client sends a fresh public key; both sides derive one key per direction from it and the
// server's long-term key pair (the client knows the server's public key from its settings, so
// only that server can read it or answer). The server answers with fresh random bytes, sealed,
// and both sides mix them into the keys: a recorded session sent again meets other keys and
// opens nothing. Every packet after that is sealed with an AEAD whose nonce is a counter; a
// counter seen before, or too old to tell, is refused as a replay.
#include "platform/network/wire.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace network {

inline constexpr size_t kKeyBytes = 32;
using Key = std::array<uint8_t, kKeyBytes>;

struct KeyPair {
    Key publicKey{}, secretKey{};
};

void ensureSodium();
KeyPair generateKeyPair();
// The key pair of a secret key (the public half is derived from it).
KeyPair keyPairFromSecret(const Key& secretKey);
std::string keyToHex(const Key& key);
// Nothing unless the text is exactly 64 hex digits.
std::optional<Key> keyFromHex(const std::string& text);
// A key file holds the secret key as 64 hex digits. A missing file is created with a fresh key
// pair, readable by its owner only; a broken one throws std::runtime_error naming the file.
KeyPair loadOrCreateKeyFile(const std::filesystem::path& file);

// The client's first packet: this tag and its public key.
inline constexpr uint8_t kHandshakeTag = 0xC5;
inline constexpr size_t kHandshakeBytes = 1 + kKeyBytes;
// Every sealed packet: an 8-byte counter, the ciphertext, a 16-byte tag.
inline constexpr size_t kSealOverhead = 8 + 16;
// The server's answer: this tag and its fresh bytes, sealed with the keys of the handshake.
inline constexpr uint8_t kAnswerTag = 0xC6;
inline constexpr size_t kFreshBytes = 32;
inline constexpr size_t kAnswerBytes = 1 + kSealOverhead + kFreshBytes;

// Why the server closes a connection before any message can be sealed for it.
inline constexpr uint32_t kDisconnectBadHandshake = 2;
// Why the server closes a connection at once: its address holds as many as it may.
inline constexpr uint32_t kDisconnectTooMany = 3;

// Counters already received, over a window of the latest ones: the sender's counter only grows,
// while packets on different channels (and retransmissions) may arrive out of order.
class ReplayWindow {
public:
    static constexpr uint64_t kSize = 8192;
    // The server's side: a client may send 400 messages a second, so this spans more than the
    // 5 s a peer may go silent; a room server keeps one per player, so it is kept small.
    static constexpr uint64_t kServerSize = 2048;
    explicit ReplayWindow(uint64_t size = kSize) : size_(size) {}
    uint64_t size() const { return size_; }
    // True (and the counter is marked) when the counter has not been seen and is within reach.
    bool accept(uint64_t counter);

private:
    // Until a counter passes 64 every mark fits in the first word, kept here: a connection that
    // only says hello and moves on (most of a server's front door) never allocates the window.
    uint64_t& word(uint64_t counter) { return bits_.empty() ? first_ : bits_[(counter % size_) / 64]; }
    bool seen(uint64_t counter) { return word(counter) >> (counter % 64) & 1; }
    uint64_t size_;
    uint64_t first_ = 0;
    std::vector<uint64_t> bits_; // size_ / 64 words once grown, the first one taken from first_
    uint64_t highest_ = 0;
    bool any_ = false;
};

class PacketCipher {
public:
    // Nothing when the peer's public key is unusable.
    static std::optional<PacketCipher> client(const KeyPair& own, const Key& serverPublic);
    static std::optional<PacketCipher> server(const KeyPair& own, const Key& clientPublic);

    // The channel is authenticated too, so a packet cannot be moved to another channel.
    Bytes seal(const uint8_t* data, size_t size, uint8_t channel);
    Bytes seal(const Bytes& plain, uint8_t channel) { return seal(plain.data(), plain.size(), channel); }
    // The same into `out`, which holds size + kSealOverhead bytes: a server seals straight into
    // the packet it sends, one allocation and one copy fewer for every relayed message.
    void sealInto(const uint8_t* data, size_t size, uint8_t channel, uint8_t* out);
    enum class Opened { Ok, Failed, Replayed };
    Opened open(const uint8_t* data, size_t size, uint8_t channel, Bytes& plain);

    // The server's side of the answer: the packet to send; the keys are then this session's own.
    Bytes answer();
    // The client's side: false (keys unchanged) unless the packet is this server's answer.
    bool takeAnswer(const uint8_t* data, size_t size);

private:
    void mix(const uint8_t* fresh);
    Key rx_{}, tx_{};
    uint64_t sent_ = 0;
    ReplayWindow window_;
};

} // namespace network
