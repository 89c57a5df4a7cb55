#include "conversion/gb18030_alignment.h"

#include <cstddef>
#include <string_view>

#include "conversion/characters.h"

namespace tarnwick::gb18030 {
namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// A character start at or before `at`, walking back no further than `floor` (one): past the
// bytes that may go on to the next, to one that surely ends a character. Where those bytes are
// all leads and trails of 0x81 and up, no digit among them, the characters after that sure
// start are two bytes each, so the last start before `at` is known without walking them.
const char* StartNear(const char* floor, const char* at) {
    const char* start = at;
    bool digit = false;
    for (; start > floor && MayGoOn(static_cast<unsigned char>(start[-1])); --start) {
        digit = digit || static_cast<unsigned char>(start[-1]) <= 0x39;
    }
    return digit ? start : start + ((at - start) & ~std::ptrdiff_t{1});
}

}  // namespace

std::size_t Length(const char* at, const char* end) {
    return CharacterLength(std::string_view(at, static_cast<std::size_t>(end - at)), 0,
                           LineEncoding::Gb18030);
}

bool MayLengthen(const char* at, const char* end) {
    const auto size = static_cast<std::size_t>(end - at);
    if (size == 0 || size >= 4 || !InRange(static_cast<unsigned char>(at[0]), 0x81, 0xFE)) {
        return false;
    }
    if (size == 1) {
        return true;
    }
    // Two bytes decide a character of two; a digit second may still begin one of four.
    return InRange(static_cast<unsigned char>(at[1]), 0x30, 0x39) &&
           (size == 2 || InRange(static_cast<unsigned char>(at[2]), 0x81, 0xFE));
}

const char* CharacterCut(const char* begin, const char* cut, const char* end, bool final) {
    const char* at = StartNear(begin, cut);
    while (at < cut) {
        if (!final && MayLengthen(at, end)) {
            return at;
        }
        const std::size_t length = Length(at, end);
        if (length > static_cast<std::size_t>(cut - at)) {
            return at;
        }
        at += length;
    }
    return at;
}

const char* Alignment::CharacterHolding(const char* at) {
    const char* start = StartNear(known_, at);
    for (std::size_t length;
         (length = Length(start, end_)) <= static_cast<std::size_t>(at - start);) {
        start += length;
    }
    known_ = start;
    return start;
}

}  // namespace tarnwick::gb18030
