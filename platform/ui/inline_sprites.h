#pragma once
// Text with inline pictures: "<sprite=3>" stands for entry 3 of the text's sprite set. Anything
// that is not exactly such a tag (a stray '<', "<sprite=>", "<sprite=x>") is ordinary text.
#include <string_view>

namespace engine {

struct InlineRun {
    std::string_view text; // empty for a picture
    int spriteIndex = -1;  // -1 for text
};

// Calls f(const InlineRun&) for each piece in order, without allocating.
template <class F>
void forEachInlineRun(std::string_view text, F&& f) {
    constexpr std::string_view open = "<sprite=";
    size_t start = 0, at = 0;
    while ((at = text.find(open, at)) != std::string_view::npos) {
        size_t end = at + open.size();
        int index = 0;
        const size_t digitsFrom = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - digitsFrom < 6) index = index * 10 + (text[end++] - '0');
        if (end == digitsFrom || end >= text.size() || text[end] != '>') {
            ++at;
            continue;
        }
        if (at > start) f(InlineRun{text.substr(start, at - start), -1});
        f(InlineRun{{}, index});
        start = at = end + 1;
    }
    if (start < text.size()) f(InlineRun{text.substr(start), -1});
}

} // namespace engine
