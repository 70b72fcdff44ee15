#pragma once
// The command line of carcity-server.
#include "platform/network/room_server.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ServerLaunch {
    network::ServerOptions server;
    double statsSeconds = 0; // 0: no figures
    bool help = false;
    bool version = false;
    std::string keyFile;
    int metricsPort = 0; // 0: no metrics
};

// Looks a variable of the environment up; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char*)>;

// Throws std::invalid_argument naming the flag, variable or value that is wrong. The options'
// environment variables (kServerUsage lists them) come first; the command line overrides them.
ServerLaunch parseServerOptions(const std::vector<std::string>& args, const Environment& environment);
ServerLaunch parseServerOptions(const std::vector<std::string>& args); // the process's environment

// Reads options into `out` over what it holds.
void parseInto(ServerLaunch& out, const std::vector<std::string>& args);

extern const char* const kServerUsage;

// The cores this process may run on (its affinity, as taskset sets it).
int usableCores();

} // namespace app
