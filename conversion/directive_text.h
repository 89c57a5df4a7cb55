#pragma once

#include <cstddef>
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

// Each directive of a script, as `visit(from, text)`: where its text starts and the text
// between its markers. Every block that opens as a directive does ends at its first close,
// whatever it holds, as the server reads it; a comment at its own close.
template <typename Visit>
void ForEachDirective(std::string_view script, const LiteralRules& rules, Visit visit) {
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
    for (std::size_t at = script.find(blockOpen); at != std::string_view::npos;
         at = script.find(blockOpen, at)) {
        std::string_view close = directive->close;
        for (const TextMarker& marker : rules.textMarkers) {
            if (marker.action == TextAction::Skip && !marker.close.empty() &&
                script.substr(at).starts_with(marker.open)) {
                close = marker.close;
            }
        }
        const std::size_t end = script.find(close, at + blockOpen.size());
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
