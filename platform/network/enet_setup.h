#pragma once
// ENet's process-wide set-up, done once whoever needs it first (a server, a client, a test).
#include <cstdint>

namespace network {

void ensureEnet();

// The data a client sends with a deliberate disconnect: it leaves its room for good. A lost
// connection carries none and keeps the seat for the room's time-to-live.
inline constexpr uint32_t kGoodbye = 1;

} // namespace network
