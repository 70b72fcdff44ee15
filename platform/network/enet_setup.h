#pragma once
// ENet's process-wide set-up, done once whoever needs it first (a server, a client, a test).
#include <cstdint>

struct _ENetHost;
struct _ENetPeer;

namespace network {

void ensureEnet();

// ENet doubles a reliable packet's resend wait after every loss, so on a lossy line a few
// unlucky resends spread over seconds and the peer is declared dead while it still answers.
// The wait is held at kMaxResendWaitMs (or 1.5 round trips on a slow line) instead, and a peer
// counts as lost only after `silenceMs` without a single acknowledgement.
inline constexpr uint32_t kMaxResendWaitMs = 400;
void setPeerTimeout(_ENetPeer* peer, uint32_t silenceMs);
// Called every few tens of milliseconds, after servicing the host.
void boundResendWait(_ENetHost* host);

// The data a client sends with a deliberate disconnect: it leaves its room for good. A lost
// connection carries none and keeps the seat for the room's time-to-live.
inline constexpr uint32_t kGoodbye = 1;

} // namespace network
