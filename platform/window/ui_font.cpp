/*
 * Bakes several sizes of one font into a shared atlas, then serves lookups against it. Text
 * drawing decodes a code point, picks a face for the wanted pixel height and asks that face for a
 * glyph. The atlas owns the faces and the pixels, so both last as long as the font object.
 */
#include "platform/window/ui_font.h"

namespace window {

namespace {
constexpr float kDesignSize = 13;
constexpr int kMultiples[] = {1, 2, 3, 4, 6};

uint32_t plainLetter(uint32_t c) {
    switch (c) {
    case 0x011E: return 'G'; case 0x011F: return 'g'; // Ğ ğ
    case 0x0130: return 'I'; case 0x0131: return 'i'; // İ ı
    case 0x015E: return 'S'; case 0x015F: return 's'; // Ş ş
    case 0x2018: case 0x2019: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2013: case 0x2014: return '-';
    default: return '?';
    }
}
} // namespace

UiFont::UiFont() {
    for (int k : kMultiples) {
        ImFontConfig config;
        config.SizePixels = kDesignSize * float(k);
        config.OversampleH = config.OversampleV = 1;
        config.PixelSnapH = true;
        faces_.push_back(atlas_.AddFontDefault(&config));
    }
    unsigned char* pixels = nullptr;
    atlas_.GetTexDataAsRGBA32(&pixels, &width_, &height_);
    pixels_ = pixels;
}

// Relies on the faces being in increasing size. A request for 30 pixels needs at least 25.5 and
// gets the 26 face; beyond about 91 the largest face, 78, is scaled up.
const ImFont& UiFont::faceFor(float pixels) const {
    // The smallest face not much smaller than asked for: scaling down a little stays sharp,
    // scaling up blurs.
    for (const ImFont* f : faces_)
        if (f->FontSize >= pixels * 0.85f) return *f;
    return *faces_.back();
}

const ImFontGlyph& UiFont::glyph(const ImFont& face, uint32_t codepoint) {
    // Larger code points skip this lookup, since narrowing them to a 16-bit ImWchar could hit an
    // unrelated letter.
    if (codepoint <= 0xFFFF)
        if (const ImFontGlyph* g = face.FindGlyphNoFallback(ImWchar(codepoint))) return *g;
    if (const ImFontGlyph* g = face.FindGlyphNoFallback(ImWchar(plainLetter(codepoint)))) return *g;
    return *face.FindGlyph('?');
}

uint32_t nextCodepoint(std::string_view s, size_t& at) {
    const uint32_t b0 = uint8_t(s[at]);
    const int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) { ++at; return b0; }
    if (extra < 0 || at + size_t(extra) >= s.size()) { ++at; return 0xFFFD; }
    // Keeps the lead byte's payload bits: C4 9F gives 4, then 4 << 6 | 0x1F = 0x11F.
    uint32_t c = b0 & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) {
        const uint32_t b = uint8_t(s[at + size_t(i)]);
        if ((b & 0xC0) != 0x80) { ++at; return 0xFFFD; }
        c = c << 6 | (b & 0x3F);
    }
    at += size_t(extra) + 1;
    return c;
}

} // namespace window
