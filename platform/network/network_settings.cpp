/*
 * Turns the network settings file into a checked NetworkSettings and answers address questions
 * about it. Loading starts from built-in defaults, lays the file's values over them field by
 * field, and throws at the first bad one, so a caller gets either complete settings or an
 * exception. Region addresses go through the same HOST:PORT parser that is offered to other
 * callers, and its error is rethrown with the file and region added.
 */
#include "platform/network/network_settings.h"

#include "platform/network/regions.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace network {

// Splits at the last colon, so "localhost:7777" gives host "localhost" and port 7777. An empty
// host is refused; the host is not otherwise checked or looked up.
ServerAddress parseServerAddress(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("a server address is HOST:PORT, got \"" + text + "\"");
    int port = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(begin, end, port);
    // Requiring stop == end refuses trailing text such as "7777x". The range is tested while the
    // port is still an int: 70000 would otherwise narrow to 4464.
    if (begin == end || error != std::errc() || stop != end || port < 1 || port > 65535)
        throw std::invalid_argument("the port of \"" + text + "\" is not a number from 1 to 65535");
    return {text.substr(0, colon), uint16_t(port)};
}

// The override wins for every region, even an unknown code. Without it, an unknown code gets the
// default ServerAddress rather than an error.
ServerAddress NetworkSettings::addressOf(const std::string& region) const {
    if (override_) return *override_;
    auto it = regions.find(region);
    return it == regions.end() ? ServerAddress{} : it->second;
}

NetworkSettings loadNetworkSettings(const std::filesystem::path& file) {
    NetworkSettings s;
    // Seeds every code, so a file that lists only some regions leaves the others at the default
    // address.
    for (auto code : kRegionCodes) s.regions[std::string(code)] = {};
    std::ifstream in(file);
    if (!in) return s;
    const std::string where = file.string();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(where + ": not JSON: " + e.what());
    }
    // The shape of every file under data/: a format number and a table of values.
    if (!doc.is_object() || doc.value("format", 0) != 1 || !doc.contains("values") || !doc["values"].is_object())
        throw std::runtime_error(where + ": expected {\"format\": 1, \"values\": {...}}");
    const nlohmann::json& j = doc["values"];
    // An absent key keeps the default already in out; a key of the wrong type throws.
    auto text = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return;
        if (!j.at(key).is_string()) throw std::runtime_error(where + ": \"" + key + "\" must be a string");
        out = j.at(key).get<std::string>();
    };
    text("appId", s.appId);
    text("gameVersion", s.gameVersion);
    text("defaultRegion", s.defaultRegion);
    if (j.contains("serverKey")) {
        std::string hex;
        text("serverKey", hex);
        // The assignment inside the condition stores the key and tests it at once. An empty string
        // skips it and leaves serverKey unset.
        if (!hex.empty() && !(s.serverKey = keyFromHex(hex)))
            throw std::runtime_error(where + ": \"serverKey\" must be 64 hex digits (the server's public key)");
    }
    if (j.contains("sendRate")) {
        // is_number comes first because get<double> would throw the JSON library's own error,
        // without the file and field.
        if (!j.at("sendRate").is_number() || j.at("sendRate").get<double>() < 1 || j.at("sendRate").get<double>() > 120)
            throw std::runtime_error(where + ": \"sendRate\" must be a number of updates a second from 1 to 120");
        s.sendRate = j.at("sendRate").get<double>();
    }
    if (j.contains("regions")) {
        if (!j.at("regions").is_object()) throw std::runtime_error(where + ": \"regions\" must map region codes to HOST:PORT");
        for (auto& [code, address] : j.at("regions").items()) {
            if (!isRegionCode(code)) throw std::runtime_error(where + ": regions: unknown region code \"" + code + "\"");
            if (!address.is_string()) throw std::runtime_error(where + ": regions." + code + " must be a HOST:PORT string");
            try {
                s.regions[code] = parseServerAddress(address.get<std::string>());
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(where + ": regions." + code + ": " + e.what());
            }
        }
    }
    // Checked last, on the final value, whether it came from the file or is the default.
    if (!isRegionCode(s.defaultRegion)) throw std::runtime_error(where + ": unknown defaultRegion \"" + s.defaultRegion + "\"");
    return s;
}

bool isLocalAddress(const ServerAddress& a) { return a.host == "localhost" || a.host.rfind("127.", 0) == 0; }

} // namespace network
