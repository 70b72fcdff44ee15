/*
 * Scans a line from left to right, skipping blanks and cutting one word at a time until the end or
 * a comment. A quoted word is measured first, then decoded by the JSON parser, and any text
 * touching its closing quote is appended undecoded. Error columns count from 1.
 */
#include "platform/driver/script_line.h"

#include "platform/driver/driver_error.h"

#include <nlohmann/json.hpp>

namespace driver {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Index just past the closing quote of the JSON string starting at `start`.
size_t endOfQuoted(std::string_view line, size_t start) {
    for (size_t i = start + 1; i < line.size(); ++i) {
        // Steps over the escaped character, so the inner quote in "a\"b" does not end the string.
        // A backslash at the very end runs past the line and is reported as unterminated.
        if (line[i] == '\\') ++i;
        else if (line[i] == '"') return i + 1;
    }
    throw DriverError("unterminated string starting at column " + std::to_string(start + 1));
}
} // namespace

std::vector<Word> splitLine(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (isSpace(line[i])) { ++i; continue; }
        const bool lineStart = words.empty();
        // As the first word even #Play is a comment, while in "click #Play" it is a second word
        // and in "click # Play" the line ends after click.
        if (line[i] == '#' && (lineStart || i + 1 == line.size() || isSpace(line[i + 1]))) break;
        if (line[i] == '"') {
            size_t end = endOfQuoted(line, i);
            Word w;
            try {
                w.text = nlohmann::json::parse(line.substr(i, end - i)).get<std::string>();
            } catch (const nlohmann::json::exception&) {
                throw DriverError("malformed string starting at column " + std::to_string(i + 1));
            }
            w.quoted = true;
            // Text right after the closing quote goes on the same word: "#Main Camera".position
            const size_t rest = end;
            while (end < line.size() && !isSpace(line[end])) ++end;
            w.text += line.substr(rest, end - rest);
            words.push_back(std::move(w));
            i = end;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !isSpace(line[end])) ++end;
        // A quote inside an unquoted word has no special meaning, so a"b c" gives the two words
        // a"b and c".
        words.push_back(Word{std::string(line.substr(i, end - i)), false});
        i = end;
    }
    return words;
}

} // namespace driver
