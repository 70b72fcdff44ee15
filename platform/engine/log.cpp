/*
 * Keeps the newest log lines in a bounded queue and counts how many at its end are still unread.
 */
#include "platform/engine/log.h"

#include <algorithm>

namespace engine {

void Log::write(std::string line) {
    if (echo) echo(line);
    lines_.push_back(std::move(line));
    ++unread_;
    if (lines_.size() > kMaxLines) lines_.pop_front();
    // After 10001 untaken lines the oldest is gone; capping the count at 10000 keeps take() from
    // starting before the queue.
    unread_ = std::min(unread_, lines_.size());
}

std::vector<std::string> Log::take() {
    std::vector<std::string> out(lines_.end() - std::ptrdiff_t(unread_), lines_.end());
    unread_ = 0;
    return out;
}

bool Log::contains(const std::string& needle) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

} // namespace engine
