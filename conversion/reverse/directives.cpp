#include "conversion/reverse/reverser.h"

#include <algorithm>
#include <vector>

namespace tarnwick::reverse {
namespace {

bool IsDirectiveSpace(unsigned char c) {
    return IsBlank(c) || c == '\r' || c == '\n';
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? ascii::SameIgnoringCase(a, b) : a == b;
}

// An attribute as a directive gives it, at its place in the directive's text.
struct Given {
    const DirectiveAttribute* attribute;
    std::string_view value;
    std::size_t at;
};

struct DirectiveReading {
    std::size_t unknownAt = kNone;   // in the directive's text: what no rule reads
    std::size_t repeatedAt = kNone;  // an attribute given twice, which the engine refuses
    bool trims = false;
};

// `<%@ name attribute="value" ... %>` without its markers. Values may be quoted with either
// quote or stand bare; blanks and line ends may stand around the equals sign.
DirectiveReading ReadDirective(std::string_view text, const LiteralRules& rules,
                               std::vector<Given>& given) {
    DirectiveReading reading;
    const std::size_t firstGiven = given.size();
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && IsDirectiveSpace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    };
    const auto word = [&] {
        const std::size_t from = at;
        while (at < text.size() && (ascii::IsNameChar(static_cast<unsigned char>(text[at])) ||
                                    text[at] == ':' || text[at] == '-' || text[at] == '.')) {
            ++at;
        }
        return text.substr(from, at - from);
    };
    skipSpace();
    const DirectiveRule* rule = nullptr;
    for (const DirectiveRule& candidate : rules.directives) {
        if (candidate.name.empty()) {
            rule = &candidate;
        }
    }
    if (rule == nullptr) {
        const std::size_t nameAt = at;
        const std::string_view name = word();
        for (const DirectiveRule& candidate : rules.directives) {
            if (SameName(candidate.name, name, rules.directivesIgnoreCase)) {
                rule = &candidate;
            }
        }
        if (rule == nullptr) {
            reading.unknownAt = nameAt;
            return reading;
        }
    }
    for (;;) {
        skipSpace();
        if (at >= text.size()) {
            return reading;
        }
        const std::size_t attributeAt = at;
        const std::string_view name = word();
        skipSpace();
        if (name.empty() || at >= text.size() || text[at] != '=') {
            reading.unknownAt = attributeAt;
            return reading;
        }
        ++at;
        skipSpace();
        std::string_view value;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            const std::size_t close = text.find(text[at], at + 1);
            if (close == kNone) {
                reading.unknownAt = attributeAt;
                return reading;
            }
            value = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t from = at;
            while (at < text.size() && !IsDirectiveSpace(static_cast<unsigned char>(text[at]))) {
                ++at;
            }
            value = text.substr(from, at - from);
        }
        const DirectiveAttribute* attribute = nullptr;
        for (const DirectiveAttribute& candidate : rule->attributes) {
            if (SameName(candidate.name, name, rules.directivesIgnoreCase)) {
                attribute = &candidate;
            }
        }
        // A backslash in a value is an escape of the container's, not read here.
        const bool valueKnown =
            attribute != nullptr && value.find('\\') == kNone &&
            (attribute->values.empty() || std::ranges::any_of(attribute->values,
                                                              [&](std::string_view allowed) {
                                                                  return ascii::SameIgnoringCase(
                                                                      allowed, value);
                                                              })) &&
            (attribute->accepts == nullptr || attribute->accepts(value));
        if (!valueKnown) {
            reading.unknownAt = attributeAt;
            return reading;
        }
        if (reading.repeatedAt == kNone &&
            std::any_of(given.begin() + static_cast<std::ptrdiff_t>(firstGiven), given.end(),
                        [&](const Given& earlier) { return earlier.attribute == attribute; })) {
            reading.repeatedAt = attributeAt;
        }
        given.push_back({attribute, value, attributeAt});
        if (!attribute->trimsBlankTextWhen.empty()) {
            reading.trims = ascii::SameIgnoringCase(attribute->trimsBlankTextWhen, value);
        }
    }
}

}  // namespace

bool Reverser::Directive(std::size_t opened, std::size_t close) const {
    const TextMarker* marker = nullptr;
    for (const TextMarker& candidate : rules_.textMarkers) {
        if (candidate.action == TextAction::Directive) {
            marker = &candidate;
        }
    }
    const std::size_t from = opened + marker->open.size();
    std::vector<Given> given;
    const DirectiveReading reading = ReadDirective(text_.substr(from, close - from), rules_, given);
    if (reading.unknownAt != kNone && !keepCode_) {
        Refuse(opened, RefusalKind::NotModelled);
    }
    return reading.trims;
}

bool Reverser::PageTrimsBlankText() const {
    if (rules_.directives.empty()) {
        return false;
    }
    // The container reads every directive before it writes any text: one anywhere trims the
    // whole page, and one that contradicts another fails it. Comments and blocks end at their
    // first close marker, whatever they hold.
    bool trims = false;
    std::vector<Given> given;
    std::size_t wrongAt = kNone;
    for (std::size_t at = text_.find("<%"); at != kNone; at = text_.find("<%", at)) {
        const std::string_view close = text_.substr(at).starts_with("<%--") ? "--%>" : "%>";
        const std::size_t end = text_.find(close, at + 2);
        if (end == kNone) {
            break;
        }
        if (text_.substr(at).starts_with("<%@")) {
            const std::size_t from = at + 3;
            const std::size_t earlier = given.size();
            const DirectiveReading reading =
                ReadDirective(text_.substr(from, end - from), rules_, given);
            trims = trims || reading.trims;
            if (reading.repeatedAt != kNone) {
                wrongAt = std::min(wrongAt, from + reading.repeatedAt);
            }
            for (std::size_t i = earlier; i < given.size(); ++i) {
                given[i].at += from;
            }
        }
        at = end + close.size();
    }
    std::ranges::stable_sort(given, {}, &Given::attribute);
    for (std::size_t i = 1; i < given.size(); ++i) {
        const Given& first = given[i - 1];
        const Given& again = given[i];
        using enum DirectiveAttribute::Repeated;
        const auto repeated = again.attribute->repeated;
        if (first.attribute == again.attribute &&
            (repeated == Never || (repeated == SameValue && first.value != again.value))) {
            wrongAt = std::min(wrongAt, again.at);
        }
    }
    if (wrongAt != kNone && !keepCode_) {
        Refuse(wrongAt, RefusalKind::WouldNotRun);
    }
    return trims;
}

bool Reverser::ServerElementAt() {
    if (Peek() != '<' || !IsAlpha(Peek(1))) {
        return false;
    }
    // The next ">" and the next "runat" are kept between tags, so that a page of many "<"
    // and no ">" or "runat" is still read once.
    if (nextTagEnd_ == kNone || nextTagEnd_ < at_) {
        nextTagEnd_ = std::min(text_.find('>', at_), text_.size());
    }
    for (;;) {
        if (nextRunat_ == kNone || nextRunat_ < at_) {
            nextRunat_ = std::min(FindIgnoringCase("runat", at_, text_.size()), text_.size());
        }
        if (nextRunat_ >= nextTagEnd_) {
            return false;
        }
        std::size_t value = nextRunat_ + 5;
        nextRunat_ = std::min(FindIgnoringCase("runat", value, text_.size()), text_.size());
        while (value < nextTagEnd_ && IsDirectiveSpace(ByteAt(value))) {
            ++value;
        }
        if (ByteAt(value) != '=') {
            continue;
        }
        ++value;
        while (value < nextTagEnd_ && IsDirectiveSpace(ByteAt(value))) {
            ++value;
        }
        value += ByteAt(value) == '"' || ByteAt(value) == '\'' ? 1 : 0;
        if (ascii::SameIgnoringCase(text_.substr(value, 6), "server")) {
            return true;
        }
    }
}

}  // namespace tarnwick::reverse
