#pragma once
// The command line of carcity-server.
#include "platform/network/room_server.h"

#include <string>
#include <vector>

namespace app {

struct ServerLaunch {
    network::ServerOptions server;
    double statsSeconds = 0; // 0: no figures
    bool help = false;
    std::string keyFile;
    int metricsPort = 0; // 0: no metrics
};

// Throws std::invalid_argument naming the flag or value that is wrong.
ServerLaunch parseServerOptions(const std::vector<std::string>& args);

extern const char* const kServerUsage;

// The cores this process may run on (its affinity, as taskset sets it).
int usableCores();

} // namespace app
