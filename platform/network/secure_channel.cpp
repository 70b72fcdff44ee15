/*
 * Derives session keys with libsodium, then seals and opens the packets sent under them. The
 * client or server factory gives one key per direction; the server then calls answer and the
 * client takeAnswer, after which both hold the same mixed keys and count from zero again. Sealing
 * takes each nonce from sent_, and open hands the counter it read to the replay window once the
 * tag has checked out. Nothing here locks a cipher, so calls on one object must not overlap.
 */
#include "platform/network/secure_channel.h"

#include <sodium.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace network {

void ensureSodium() {
    static std::once_flag once;
    // If the lambda throws, call_once leaves the flag unset, so the next caller tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    });
}

KeyPair generateKeyPair() {
    ensureSodium();
    KeyPair k;
    crypto_kx_keypair(k.publicKey.data(), k.secretKey.data());
    return k;
}

KeyPair keyPairFromSecret(const Key& secretKey) {
    ensureSodium();
    KeyPair k;
    k.secretKey = secretKey;
    crypto_scalarmult_base(k.publicKey.data(), secretKey.data());
    return k;
}

std::string keyToHex(const Key& key) {
    // sodium_bin2hex ends its output with a NUL, so 32 bytes need room for 65 characters; the
    // extra one is popped below.
    std::string out(kKeyBytes * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), key.data(), key.size());
    out.pop_back();
    return out;
}

std::optional<Key> keyFromHex(const std::string& text) {
    ensureSodium();
    if (text.size() != kKeyBytes * 2) return std::nullopt;
    Key k{};
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a non-hex character and still returns 0, so
    // the length and end checks are what refuse such text.
    if (sodium_hex2bin(k.data(), k.size(), text.data(), text.size(), nullptr, &length, &end) != 0 || length != kKeyBytes ||
        end != text.data() + text.size())
        return std::nullopt;
    return k;
}

KeyPair loadOrCreateKeyFile(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        const KeyPair k = generateKeyPair();
        // Written under a sibling name and renamed once complete, so a crash midway leaves no
        // partial key at the real path.
        const std::filesystem::path partial = file.string() + ".new";
        {
            std::ofstream out(partial, std::ios::trunc);
            if (!out) throw std::runtime_error(where + ": cannot create the key file");
            ::chmod(partial.c_str(), 0600);
            // The mode is narrowed while the file is still empty; after this write, the secret
            // would briefly sit under the default mode.
            out << keyToHex(k.secretKey) << "\n";
            if (!out.flush()) throw std::runtime_error(where + ": cannot write the key file");
        }
        std::filesystem::rename(partial, file, ec);
        if (ec) throw std::runtime_error(where + ": cannot create the key file: " + ec.message());
        return k;
    }
    std::ifstream in(file);
    std::string text;
    if (!in || !(in >> text)) throw std::runtime_error(where + ": cannot read the key file");
    const auto secret = keyFromHex(text);
    if (!secret) throw std::runtime_error(where + ": a key file holds one secret key of 64 hex digits");
    return keyPairFromSecret(*secret);
}

// The marks form a ring: a counter's slot is its value modulo size_, which must be a multiple of
// 64. With size_ 2048 and highest_ 5000, counter 5000 has slot 904, bit 8 of word 14. Counter 2952
// shares that slot and is refused as too old, while 2953 is still within reach.
bool ReplayWindow::accept(uint64_t counter) {
    if (!any_ || counter > highest_) {
        if (bits_.empty() && counter >= 64) {
            bits_.assign(size_ / 64, 0);
            // Counters 0 to 63 map to this word, so marks made before the growth stay valid.
            bits_[0] = first_;
        }
        // Slots between the old highest and the new one have not been seen yet.
        const uint64_t from = any_ ? highest_ + 1 : 0;
        // A jump past the whole window leaves no old mark in reach, so all are cleared; this also
        // limits the loop below to size_ steps.
        if (!any_ || counter - from >= size_) {
            first_ = 0;
            std::fill(bits_.begin(), bits_.end(), 0);
        } else {
            for (uint64_t c = from; c <= counter; ++c) word(c) &= ~(uint64_t(1) << (c % 64));
        }
        highest_ = counter;
        any_ = true;
    } else if (highest_ - counter >= size_ || seen(counter)) {
        return false;
    }
    word(counter) |= uint64_t(1) << (counter % 64);
    return true;
}

std::optional<PacketCipher> PacketCipher::client(const KeyPair& own, const Key& serverPublic) {
    ensureSodium();
    PacketCipher c;
    // The client and server calls give mirrored keys: rx_ on one side equals tx_ on the other.
    if (crypto_kx_client_session_keys(c.rx_.data(), c.tx_.data(), own.publicKey.data(), own.secretKey.data(), serverPublic.data()) != 0)
        return std::nullopt;
    return c;
}

std::optional<PacketCipher> PacketCipher::server(const KeyPair& own, const Key& clientPublic) {
    ensureSodium();
    PacketCipher c;
    c.window_ = ReplayWindow(ReplayWindow::kServerSize);
    if (crypto_kx_server_session_keys(c.rx_.data(), c.tx_.data(), own.publicKey.data(), own.secretKey.data(), clientPublic.data()) != 0)
        return std::nullopt;
    return c;
}

namespace {
std::array<uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonceOf(uint64_t counter) {
    std::array<uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> n{};
    // The first four bytes stay zero and the counter follows in little-endian order: 258 gives
    // n[4] = 2 and n[5] = 1.
    for (int i = 0; i < 8; ++i) n[4 + i] = uint8_t(counter >> (8 * i));
    return n;
}
} // namespace

Bytes PacketCipher::seal(const uint8_t* data, size_t size, uint8_t channel) {
    Bytes out(size + kSealOverhead);
    sealInto(data, size, channel, out.data());
    return out;
}

void PacketCipher::sealInto(const uint8_t* data, size_t size, uint8_t channel, uint8_t* out) {
    static_assert(kSealOverhead == 8 + crypto_aead_chacha20poly1305_IETF_ABYTES);
    // Each packet uses up one counter, because a nonce must not repeat under the same key; only
    // mix, which replaces the keys, sets it back.
    const uint64_t counter = sent_++;
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(counter >> (8 * i));
    const auto nonce = nonceOf(counter);
    unsigned long long length = 0;
    // The counter travels in the clear but forms the nonce, so altering it makes opening fail. The
    // channel is not written to the packet; the receiver must supply the same value.
    crypto_aead_chacha20poly1305_ietf_encrypt(out + 8, &length, data, size, &channel, 1, nullptr, nonce.data(), tx_.data());
}

void PacketCipher::mix(const uint8_t* fresh) {
    for (Key* k : {&rx_, &tx_}) {
        Key next;
        // Each old key keys a hash of the same fresh bytes, so the directions stay distinct while
        // the peers' mirrored keys still match.
        crypto_generichash(next.data(), next.size(), fresh, kFreshBytes, k->data(), k->size());
        sodium_memzero(k->data(), k->size());
        *k = next;
    }
    sent_ = 0;
    // The peer restarts at counter 0 too, which the old window could refuse as already seen.
    window_ = ReplayWindow(window_.size());
}

Bytes PacketCipher::answer() {
    uint8_t fresh[kFreshBytes];
    randombytes_buf(fresh, sizeof fresh);
    // Sealed before mix, since the client still holds only the handshake keys when this arrives.
    Bytes out = seal(fresh, sizeof fresh, 0);
    out.insert(out.begin(), kAnswerTag);
    mix(fresh);
    sodium_memzero(fresh, sizeof fresh);
    return out;
}

bool PacketCipher::takeAnswer(const uint8_t* data, size_t size) {
    if (size != kAnswerBytes || data[0] != kAnswerTag) return false;
    Bytes fresh;
    if (open(data + 1, size - 1, 0, fresh) != Opened::Ok || fresh.size() != kFreshBytes) return false;
    mix(fresh.data());
    sodium_memzero(fresh.data(), fresh.size());
    return true;
}

PacketCipher::Opened PacketCipher::open(const uint8_t* data, size_t size, uint8_t channel, Bytes& plain) {
    if (size < kSealOverhead) return Opened::Failed;
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i) counter |= uint64_t(data[i]) << (8 * i);
    // Resized before the tag is checked, and filled even when the result is Replayed, so callers
    // may use plain only after Ok. A packet of exactly 24 bytes carries an empty message.
    plain.resize(size - kSealOverhead);
    unsigned long long length = 0;
    const auto nonce = nonceOf(counter);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, data + 8, size - 8, &channel, 1, nonce.data(), rx_.data()) != 0)
        return Opened::Failed;
    // Only an authentic packet moves the window, so forged counters cannot push it along.
    return window_.accept(counter) ? Opened::Ok : Opened::Replayed;
}

} // namespace network
