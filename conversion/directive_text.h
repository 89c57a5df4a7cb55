#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "conversion/ascii.h"
#include "conversion/literal_rules.h"

// How a server reads its directives, `<%@ name attribute="value" ... %>`: one reading for the
// reverse's check of what they do and for the encoding they name, so that the two cannot see
// different attributes in the same directive.
namespace tarnwick::directive {

struct Attribute {
    std::string_view name;
    std::string_view value;
    std::size_t at;  // of the name, in the directive's text
};

constexpr bool IsSpace(unsigned char c) {
    return ascii::IsBlank(c) || c == '\r' || c == '\n';
}

inline void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
}

// The name at `at` (of a directive or an attribute), `at` moved past it.
inline std::string_view Name(std::string_view text, std::size_t& at) {
    const std::size_t from = at;
    while (at < text.size() && (ascii::IsNameChar(static_cast<unsigned char>(text[at])) ||
                                text[at] == ':' || text[at] == '-' || text[at] == '.')) {
        ++at;
    }
    return text.substr(from, at - from);
}

// Each attribute of a directive's text (without its markers) from `at` on, until `visit` gives
// false. Values may be quoted with either quote or stand bare; space may stand around the
// equals sign. Gives npos where the text was read to its end, else where the attribute it
// stopped at starts: one visit refused, or one that does not read as an attribute.
template <typename Visit>
std::size_t ForEachAttribute(std::string_view text, std::size_t at, Visit visit) {
    for (;;) {
        SkipSpace(text, at);
        if (at >= text.size()) {
            return std::string_view::npos;
        }
        const std::size_t attributeAt = at;
        const std::string_view name = Name(text, at);
        SkipSpace(text, at);
        if (name.empty() || at >= text.size() || text[at] != '=') {
            return attributeAt;
        }
        ++at;
        SkipSpace(text, at);
        std::string_view value;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            const std::size_t close = text.find(text[at], at + 1);
            if (close == std::string_view::npos) {
                return attributeAt;
            }
            value = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t from = at;
            while (at < text.size() && !IsSpace(static_cast<unsigned char>(text[at]))) {
                ++at;
            }
            value = text.substr(from, at - from);
        }
        if (!visit(Attribute{name, value, attributeAt})) {
            return attributeAt;
        }
    }
}

// A whole-script search goes a piece at a time, telling `passed` how far it has read, so that
// the pages before that can be given back and a long script needs no more memory than a piece.
inline constexpr std::size_t kScanPiece = std::size_t{1} << 20;

struct NothingPassed {
    void operator()(std::size_t) const {}
};

// script.find(piece, at) before `to`, by the one of its first two bytes that is not "<" or ">",
// which a page is full of: the other, "%", is rare in one.
inline std::size_t FindIn(std::string_view script, std::string_view piece, std::size_t at,
                          std::size_t to) {
    if (piece.size() < 2) {
        return script.substr(0, to).find(piece, at);
    }
    const std::size_t by = piece[1] == '<' || piece[1] == '>' ? 0 : 1;
    const char* const begin = script.data();
    for (std::size_t from = at + by; from < to;) {
        const auto* found =
            static_cast<const char*>(std::memchr(begin + from, piece[by], to - from));
        if (found == nullptr) {
            return std::string_view::npos;
        }
        const auto start = static_cast<std::size_t>(found - begin) - by;
        if (start + piece.size() <= to && std::equal(piece.begin(), piece.end(), begin + start)) {
            return start;
        }
        from = static_cast<std::size_t>(found - begin) + 1;
    }
    return std::string_view::npos;
}

// script.find(piece, at), calling `passed` with each piece's end that it reads past.
template <typename Passed>
std::size_t FindPassing(std::string_view script, std::string_view piece, std::size_t at,
                        Passed& passed) {
    for (;;) {
        const std::size_t to = std::min(script.size(), std::max(at, at + kScanPiece));
        if (const std::size_t found = FindIn(script, piece, at, to);
            found != std::string_view::npos) {
            return found;
        }
        if (to == script.size() || piece.empty()) {
            return std::string_view::npos;
        }
        at = to - std::min(to, piece.size() - 1);  // it may stand across the pieces' border
        passed(at);
    }
}

// Each directive of a script, as `visit(from, text)`: where its text starts and the text
// between its markers. Every block that opens as a directive does ends at its first close,
// whatever it holds, as the server reads it; a comment at its own close.
template <typename Visit, typename Passed = NothingPassed>
void ForEachDirective(std::string_view script, const LiteralRules& rules, Visit visit,
                      Passed passed = {}) {
    const TextMarker* directive = nullptr;
    for (const TextMarker& marker : rules.textMarkers) {
        if (marker.action == TextAction::Directive) {
            directive = &marker;
        }
    }
    if (directive == nullptr || directive->open.size() < 2) {
        return;
    }
    const std::string_view blockOpen = directive->open.substr(0, 2);
    for (std::size_t at = FindPassing(script, blockOpen, 0, passed); at != std::string_view::npos;
         at = FindPassing(script, blockOpen, at, passed)) {
        std::string_view close = directive->close;
        for (const TextMarker& marker : rules.textMarkers) {
            if (marker.action == TextAction::Skip && !marker.close.empty() &&
                script.substr(at).starts_with(marker.open)) {
                close = marker.close;
            }
        }
        const std::size_t end = FindPassing(script, close, at + blockOpen.size(), passed);
        if (end == std::string_view::npos) {
            return;
        }
        if (script.substr(at).starts_with(directive->open) && close == directive->close) {
            const std::size_t from = at + directive->open.size();
            if (!visit(from, script.substr(from, end - from))) {
                return;
            }
        }
        at = end + close.size();
    }
}

}  // namespace tarnwick::directive
