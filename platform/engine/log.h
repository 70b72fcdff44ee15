#pragma once
// The debug log: script messages ("Error", "Player Name is invalid." ...) and engine warnings.
// Tests and the driver read it; the executable may echo it.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Log {
public:
    void write(std::string line);
    // Lines written since the last take.
    std::vector<std::string> take();
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(const std::string& needle) const;
    std::function<void(const std::string&)> echo;

private:
    static constexpr size_t kMaxLines = 10000;
    std::deque<std::string> lines_;
    size_t unread_ = 0;
};

} // namespace engine
