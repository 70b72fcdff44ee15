#pragma once
// Where carcity connects: application id, game version and the server of each region code, from
// assets/data/network.json; `--server HOST:PORT` puts one address in place of them all.
#include "carcity/version.h"
#include "platform/network/secure_channel.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace network {

struct ServerAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 7777;
    std::string text() const { return host + ":" + std::to_string(port); }
};

// "HOST:PORT"; throws std::invalid_argument naming what is wrong.
ServerAddress parseServerAddress(const std::string& text);

struct NetworkSettings {
    std::string appId = "carcity";
    std::string gameVersion = carcity::kGameVersion;
    std::string defaultRegion = "eu";
    std::map<std::string, ServerAddress> regions; // every region code
    double sendRate = 20;                           // state stream updates a second
    std::optional<ServerAddress> override_;         // --server
    // The servers' public key ("serverKey" in the file, --server-key). None: a server on this
    // machine is expected to hold the key pair of hostKeyFile, which this game also hosts with.
    std::optional<Key> serverKey;
    std::filesystem::path hostKeyFile;              // empty: host.key beside the default profile
    ServerAddress addressOf(const std::string& region) const;
};

// Reads the file; throws std::runtime_error naming the file and the field for a broken one.
// A missing file gives the defaults (every region at 127.0.0.1:7777).
NetworkSettings loadNetworkSettings(const std::filesystem::path& file);

// Is the address on this machine (where carcity may start the server itself)?
bool isLocalAddress(const ServerAddress& a);

} // namespace network
