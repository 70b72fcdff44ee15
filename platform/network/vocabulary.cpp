/*
 * Checks remote calls and template paths against what a game has declared, and holds the one
 * declaration shared by the process. The call checks return an empty string for a pass and
 * otherwise the reason, ready to be reported. The shared declaration is set and fetched under a
 * mutex as a pointer to const, so readers use it afterwards without locking.
 */
#include "platform/network/vocabulary.h"

#include <algorithm>
#include <mutex>

namespace network {

namespace {
// With the pattern "Cars/Taxi#", "Cars/Taxi7" and "Cars/Taxi042" match, while "Cars/Taxi" and
// "Cars/Taxi1234" do not.
bool pathMatches(std::string_view pattern, std::string_view path) {
    if (pattern.empty() || pattern.back() != '#') return pattern == path;
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    if (path.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = path.substr(prefix.size());
    return !digits.empty() && digits.size() <= 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::mutex gameMutex;
std::shared_ptr<const Vocabulary> game;
} // namespace

std::string checkArguments(const std::vector<NetValue::Kind>& want, const NetArray& args) {
    if (args.size() != want.size())
        return "takes " + std::to_string(want.size()) + " argument(s), got " + std::to_string(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const NetValue::Kind got = args[i].kind();
        if (got != want[i] && !(want[i] == NetValue::Float && got == NetValue::Int))
            return "argument " + std::to_string(i + 1) + " is " + kindName(got) + ", expected " + kindName(want[i]);
    }
    return {};
}

const RemoteCall* Vocabulary::find(std::string_view type, std::string_view method) const {
    for (const RemoteCall& c : calls)
        if (c.type == type && c.method == method) return &c;
    return nullptr;
}

std::string Vocabulary::checkCall(std::string_view method, const NetArray& args) const {
    std::string why = std::string(method) + " is not a remote call";
    for (const RemoteCall& c : calls) {
        if (c.method != method) continue;
        // Several component types may take the same method with different arguments, so a mismatch
        // moves on to the next entry. When none fits, the last mismatch is the one reported.
        why = checkArguments(c.args, args);
        if (why.empty()) return {};
        why = std::string(method) + " " + why;
    }
    return why;
}

bool Vocabulary::mayCreate(std::string_view path, bool roomObject) const {
    const auto& list = roomObject ? roomTemplates : playerTemplates;
    return std::any_of(list.begin(), list.end(), [&](const std::string& p) { return pathMatches(p, path); });
}

void setGameVocabulary(std::shared_ptr<const Vocabulary> v) {
    std::lock_guard lock(gameMutex);
    game = std::move(v);
}

// The returned copy keeps its vocabulary alive even if another is set meanwhile.
std::shared_ptr<const Vocabulary> gameVocabulary() {
    std::lock_guard lock(gameMutex);
    return game;
}

} // namespace network
