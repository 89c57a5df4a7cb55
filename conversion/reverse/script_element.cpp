#include "conversion/reverse/script_element.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "conversion/ascii.h"

namespace tarnwick::reverse {
namespace {

constexpr bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view StrippedOfHtmlSpace(std::string_view text) {
    while (!text.empty() && IsHtmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsHtmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The types a browser runs as a classic script: the HTML standard's JavaScript MIME type
// essences, matched whole, ignoring case.
constexpr std::array<std::string_view, 16> kJavaScriptTypes{"application/ecmascript",
                                                            "application/javascript",
                                                            "application/x-ecmascript",
                                                            "application/x-javascript",
                                                            "text/ecmascript",
                                                            "text/javascript",
                                                            "text/javascript1.0",
                                                            "text/javascript1.1",
                                                            "text/javascript1.2",
                                                            "text/javascript1.3",
                                                            "text/javascript1.4",
                                                            "text/javascript1.5",
                                                            "text/jscript",
                                                            "text/livescript",
                                                            "text/x-ecmascript",
                                                            "text/x-javascript"};

// Attributes that leave an inline classic script running as it stands, in its place: async and
// defer act only with src, the others only on what a src fetches or on no script at all; for
// and event are read below.
constexpr std::array<std::string_view, 17> kHarmlessAttributes{
    "type",      "language",       "async",         "defer", "charset", "id",
    "class",     "nonce",          "title",         "lang",  "dir",     "crossorigin",
    "integrity", "referrerpolicy", "fetchpriority", "for",   "event"};

bool IsJavaScriptType(std::string_view type) {
    return std::ranges::any_of(kJavaScriptTypes, [&](std::string_view known) {
        return ascii::SameIgnoringCase(type, known);
    });
}

struct Attribute {
    std::string name;  // in lowercase
    std::string_view value;
    std::size_t at;
};

}  // namespace

ScriptTagLine ReadScriptTagLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsHtmlSpace(line[at])) {
        ++at;
    }
    const std::size_t tagAt = at;
    const std::string_view tag = line.substr(at);
    if (ascii::SameIgnoringCase(StrippedOfHtmlSpace(tag), "</script>")) {
        return {ScriptTagLine::Kind::Closes, tagAt};
    }
    constexpr std::string_view kOpen = "<script";
    if (!ascii::StartsWith(tag, kOpen, true) || tag.size() == kOpen.size() ||
        !(IsHtmlSpace(tag[kOpen.size()]) || tag[kOpen.size()] == '/' || tag[kOpen.size()] == '>')) {
        return {};
    }
    // The attributes as the HTML tokenizer reads them, up to the tag's ">".
    at += kOpen.size();
    std::vector<Attribute> attributes;
    bool closed = false;
    while (at < line.size() && !closed) {
        const char c = line[at];
        if (IsHtmlSpace(c) || c == '/') {
            ++at;
            continue;
        }
        if (c == '>') {
            ++at;
            closed = true;
            break;
        }
        Attribute attribute{{}, {}, at};
        // A "=" that starts a name is part of it.
        do {
            attribute.name.push_back(static_cast<char>(ascii::Lower(line[at])));
            ++at;
        } while (at < line.size() && !IsHtmlSpace(line[at]) && line[at] != '/' && line[at] != '>' &&
                 line[at] != '=');
        std::size_t after = at;
        while (after < line.size() && IsHtmlSpace(line[after])) {
            ++after;
        }
        if (after < line.size() && line[after] == '=') {
            at = after + 1;
            while (at < line.size() && IsHtmlSpace(line[at])) {
                ++at;
            }
            if (at < line.size() && (line[at] == '"' || line[at] == '\'')) {
                const std::size_t end = line.find(line[at], at + 1);
                if (end == std::string_view::npos) {
                    return {};  // the tag goes on past its line
                }
                attribute.value = line.substr(at + 1, end - at - 1);
                at = end + 1;
            } else {
                const std::size_t from = at;
                while (at < line.size() && !IsHtmlSpace(line[at]) && line[at] != '>') {
                    ++at;
                }
                attribute.value = line.substr(from, at - from);
            }
        }
        if (std::ranges::none_of(attributes,
                                 [&](const Attribute& a) { return a.name == attribute.name; })) {
            attributes.push_back(std::move(attribute));
        }
    }
    if (!closed || !StrippedOfHtmlSpace(line.substr(at)).empty()) {
        return {};  // the element's text starts on the tag's line, or the tag goes on
    }
    const auto refused = [](std::size_t where) {
        return ScriptTagLine{ScriptTagLine::Kind::Refused, where,
                             RefusalKind::NotModelledInBrowser};
    };
    const Attribute* type = nullptr;
    const Attribute* language = nullptr;
    const Attribute* forElement = nullptr;
    const Attribute* event = nullptr;
    for (const Attribute& attribute : attributes) {
        const bool harmless =
            std::ranges::find(kHarmlessAttributes, attribute.name) != kHarmlessAttributes.end() ||
            attribute.name.starts_with("data-");
        // A character reference would have to be decoded first.
        if (!harmless || attribute.value.find('&') != std::string_view::npos) {
            return refused(attribute.at);
        }
        if (attribute.name == "type") {
            type = &attribute;
        } else if (attribute.name == "language") {
            language = &attribute;
        } else if (attribute.name == "for") {
            forElement = &attribute;
        } else if (attribute.name == "event") {
            event = &attribute;
        }
    }
    // Both together name the event the script waits for, and only the window's load is now.
    if (forElement != nullptr && event != nullptr) {
        const std::string_view on = StrippedOfHtmlSpace(event->value);
        if (!ascii::SameIgnoringCase(StrippedOfHtmlSpace(forElement->value), "window") ||
            !(ascii::SameIgnoringCase(on, "onload") || ascii::SameIgnoringCase(on, "onload()"))) {
            return refused(forElement->at);
        }
    }
    // As the HTML standard gives a script its type: an empty type, or without one an empty
    // language, is JavaScript; a type is stripped of spaces, "text/" and a language is not.
    if (type != nullptr) {
        return type->value.empty() || IsJavaScriptType(StrippedOfHtmlSpace(type->value))
                   ? ScriptTagLine{ScriptTagLine::Kind::Opens, tagAt}
                   : refused(type->at);
    }
    if (language != nullptr && !language->value.empty()) {
        const std::string named = "text/" + std::string(language->value);
        if (!IsJavaScriptType(named)) {
            return refused(language->at);
        }
    }
    return {ScriptTagLine::Kind::Opens, tagAt};
}

}  // namespace tarnwick::reverse
