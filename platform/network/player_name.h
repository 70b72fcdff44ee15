#pragma once
// A player's name as it is stored and shown to other players: no control characters (they
// break other players' screens and logs) and no bidirectional overrides (they let a name
// show other text than it holds), within what the room server takes.
#include <cstddef>
#include <string>
#include <string_view>

namespace network {

// Nicknames, room names, scene names and method names, in UTF-8 bytes.
inline constexpr size_t kMaxNameBytes = 64;
inline constexpr size_t kMaxUserIdBytes = 128;

// `name` without C0/C1 controls, DEL, the bidirectional marks, embeddings, overrides and
// isolates, and bytes that are not UTF-8; cut at a character boundary to `maxBytes`.
inline std::string cleanPlayerName(std::string_view name, size_t maxBytes = kMaxNameBytes);

namespace detail {

// Length of the UTF-8 sequence starting with `lead`, 0 for a byte that starts none.
inline size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

inline bool hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace detail

inline std::string cleanPlayerName(std::string_view name, size_t maxBytes) {
    std::string clean;
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const size_t length = detail::sequenceLength(lead);
        bool valid = length != 0 && i + length <= name.size();
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not characters either.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (!valid) {
            ++i;
            continue;
        }
        if (!detail::hidden(c)) {
            if (clean.size() + length > maxBytes) break;
            clean.append(name.substr(i, length));
        }
        i += length;
    }
    return clean;
}


} // namespace network
