#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tarnwick::ascii {

// Byte tests that no locale changes.
constexpr bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAlpha(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool IsNameChar(unsigned char c) {
    return IsAlpha(c) || IsDigit(c) || c == '_' || c == '$';
}
constexpr bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
constexpr unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}
constexpr int HexValue(unsigned char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
               return Lower(x) == Lower(y);
           });
}
constexpr bool StartsWith(std::string_view text, std::string_view start, bool ignoreCase) {
    return text.size() >= start.size() &&
           (ignoreCase ? SameIgnoringCase(text.substr(0, start.size()), start)
                       : text.starts_with(start));
}
// Where `piece` first stands in `text` at or after `from`, compared ignoring case; npos if not.
constexpr std::size_t FindIgnoringCase(std::string_view text, std::string_view piece,
                                       std::size_t from = 0) {
    if (piece.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    const unsigned char first = Lower(static_cast<unsigned char>(piece.front()));
    for (std::size_t at = from; at + piece.size() <= text.size(); ++at) {
        if (Lower(static_cast<unsigned char>(text[at])) == first &&
            SameIgnoringCase(text.substr(at, piece.size()), piece)) {
            return at;
        }
    }
    return std::string_view::npos;
}
constexpr std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace tarnwick::ascii
