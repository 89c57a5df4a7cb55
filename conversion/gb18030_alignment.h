#pragma once

#include <cstddef>

namespace tarnwick::gb18030 {

// Whether a byte can be other than the last of its character: a lead, or the digit after one in
// a character of four bytes. After any other byte a character starts for sure.
constexpr bool MayGoOn(unsigned char byte) {
    return (byte >= 0x30 && byte <= 0x39) || (byte >= 0x81 && byte <= 0xFE);
}

// Whether a byte can be other than the first of its character: any other starts one wherever
// it stands.
constexpr bool MayBeLater(unsigned char byte) {
    return (byte >= 0x30 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Whether `byte`, after `before`, can be a later byte of the character that holds `before`;
// where it cannot, a character starts at `byte`.
constexpr bool MayBeInside(unsigned char before, unsigned char byte) {
    if (before >= 0x81 && before <= 0xFE) {  // a lead or a third byte
        return (byte >= 0x30 && byte <= 0x39) || (byte >= 0x40 && byte <= 0x7E) ||
               (byte >= 0x80 && byte <= 0xFE);
    }
    return before >= 0x30 && before <= 0x39 && byte >= 0x81 && byte <= 0xFE;
}

// The length of the character at `at` as CharacterLength reads it, the text ending at `end`.
std::size_t Length(const char* at, const char* end);

// Whether more text after `end` could make the character at `at` longer than it is now.
bool MayLengthen(const char* at, const char* end);

// The last character start at or before `cut` whose character the text [begin, end) decides
// (any, when `final`); `begin` starts a character. Blocks and pieces are cut there, so that
// each begins with a character and no lead byte is written before its character is known.
const char* CharacterCut(const char* begin, const char* cut, const char* end, bool final);

// Where characters start in text that begins with one, found for positions asked in increasing
// order. A position is walked to from the nearest byte that surely ends a character, or from
// the last position found, so the walk over the whole text stays linear.
class Alignment {
  public:
    Alignment() = default;
    Alignment(const char* begin, const char* end) : known_(begin), end_(end) {}

    // A character surely starts at `at`: after an escape or a line break.
    void Starts(const char* at) { known_ = at; }
    const char* Known() const { return known_; }
    // The start of the character that holds `at`.
    const char* CharacterHolding(const char* at);

  private:
    const char* known_ = nullptr;
    const char* end_ = nullptr;
};

}  // namespace tarnwick::gb18030
