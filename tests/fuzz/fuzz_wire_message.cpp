// Bytes as a message from the network: whatever decodes must encode again (never too long to
// send) and decode to the same message, so what the server relays is what it was given.
#include "platform/network/wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const network::Decoded first = network::decode(data, size);
    if (!first.message) {
        if (first.error.empty()) std::abort();
        return 0;
    }
    const auto bytes = network::tryEncode(first.message->type, first.message->fields);
    if (!bytes) std::abort();
    const network::Decoded second = network::decode(bytes->data(), bytes->size());
    if (!second.message || second.message->fields != first.message->fields) std::abort();
    if (network::encode(*second.message) != *bytes) std::abort();
    return 0;
}
