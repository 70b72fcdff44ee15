#pragma once
// What the network may ask of a game: the remote calls each component type takes (with the
// kinds of their arguments) and the templates a client may create. The game gives its own
// (setGameVocabulary); the server and every client check traffic against it. Without one,
// anything well-formed goes (tests of the plumbing).
#include "platform/network/wire.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace network {

struct RemoteCall {
    std::string type;   // the component type that receives it
    std::string method;
    std::vector<NetValue::Kind> args;
};

struct Vocabulary {
    std::vector<RemoteCall> calls;
    // Exact paths; a path ending in '#' stands for that prefix and 1 to 3 decimal digits.
    std::vector<std::string> playerTemplates, roomTemplates;

    const RemoteCall* find(std::string_view type, std::string_view method) const;
    // Empty when some type takes this call with these arguments; otherwise why not.
    std::string checkCall(std::string_view method, const NetArray& args) const;
    bool mayCreate(std::string_view path, bool roomObject) const;
};

// Empty when the arguments fit the kinds (an int stands for a float); otherwise why not.
std::string checkArguments(const std::vector<NetValue::Kind>& want, const NetArray& args);

void setGameVocabulary(std::shared_ptr<const Vocabulary> v);
std::shared_ptr<const Vocabulary> gameVocabulary();

} // namespace network
