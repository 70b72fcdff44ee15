#pragma once
// Splits one line of a driver script into words. A word holding spaces is written as a JSON
// string ("a b"), which may go on unquoted right after its closing quote ("#Main Camera".position);
// `#` at the start of a line, or standing alone as a word, starts a comment
// (so `#Object` addresses still work).
#include <string>
#include <string_view>
#include <vector>

namespace driver {

struct Word {
    std::string text;
    bool quoted = false; // written as a JSON string: never a keyword such as null
};

// Throws DriverError for an unterminated or malformed JSON string.
std::vector<Word> splitLine(std::string_view line);

} // namespace driver
