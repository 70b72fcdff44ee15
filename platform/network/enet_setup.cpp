/*
 * Sets ENet up once per process and keeps its reliable resends at a bounded pace. A connection
 * gets its silence limit from setPeerTimeout, and boundResendWait then has to run regularly on the
 * host, because ENet lengthens the waits again after further losses.
 */
#include "platform/network/enet_setup.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace network {

void ensureEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A throw leaves the once flag unset, so the next caller tries the set-up again.
        if (enet_initialize() != 0) throw std::runtime_error("ENet could not be initialised");
        std::atexit(enet_deinitialize);
    });
}

void setPeerTimeout(ENetPeer* peer, uint32_t silenceMs) {
    // The resend count never ends a connection (the wait is bounded): only the silence does.
    enet_peer_timeout(peer, 1u << 20, silenceMs, silenceMs);
}

void boundResendWait(ENetHost* host) {
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer& peer = host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED || enet_list_empty(&peer.sentReliableCommands)) continue;
        // A 100 ms round trip gives max(400, 150) = 400 ms; a 300 ms one gives 450 ms.
        const uint32_t cap = std::max(kMaxResendWaitMs, peer.roundTripTime * 3 / 2);
        auto bound = [&](ENetList& list) {
            for (ENetListIterator it = enet_list_begin(&list); it != enet_list_end(&list); it = enet_list_next(it)) {
                auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
                command->roundTripTimeout = std::min(command->roundTripTimeout, cap);
            }
        };
        bound(peer.sentReliableCommands);
        bound(peer.outgoingCommands);
        // The next resend check follows the bounded waits.
        for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands); it != enet_list_end(&peer.sentReliableCommands);
             it = enet_list_next(it)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
            const uint32_t due = command->sentTime + command->roundTripTimeout;
            // The check time is only moved earlier, and ENET_TIME_LESS keeps the comparison right
            // when the millisecond clock wraps.
            if (ENET_TIME_LESS(due, peer.nextTimeout)) peer.nextTimeout = due;
        }
    }
}

} // namespace network
