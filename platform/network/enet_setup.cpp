/*
 * Initialises ENet on the first call from any thread; after a failure it throws, and a later call
 * retries.
 */
#include "platform/network/enet_setup.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace network {

void ensureEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) throw std::runtime_error("ENet could not be initialised");
        std::atexit(enet_deinitialize);
    });
}

} // namespace network
