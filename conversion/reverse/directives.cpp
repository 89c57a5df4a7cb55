#include "conversion/reverse/reverser.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "conversion/directive_text.h"

namespace tarnwick::reverse {
namespace {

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
    bool ignoresExpressions = false;
};

// `<%@ name attribute="value" ... %>` without its markers.
DirectiveReading ReadDirective(std::string_view text, const LiteralRules& rules,
                               std::vector<Given>& given) {
    DirectiveReading reading;
    const std::size_t firstGiven = given.size();
    std::size_t at = 0;
    directive::SkipSpace(text, at);
    const DirectiveRule* rule = nullptr;
    for (const DirectiveRule& candidate : rules.directives) {
        if (candidate.name.empty()) {
            rule = &candidate;
        }
    }
    if (rule == nullptr) {
        const std::size_t nameAt = at;
        const std::string_view name = directive::Name(text, at);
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
    reading.unknownAt = directive::ForEachAttribute(text, at, [&](const directive::Attribute& a) {
        const DirectiveAttribute* attribute = nullptr;
        for (const DirectiveAttribute& candidate : rule->attributes) {
            if (SameName(candidate.name, a.name, rules.directivesIgnoreCase)) {
                attribute = &candidate;
            }
        }
        // A backslash in a value is an escape of the container's, not read here.
        const bool valueKnown =
            attribute != nullptr && a.value.find('\\') == kNone &&
            (attribute->values.empty() || std::ranges::any_of(attribute->values,
                                                              [&](std::string_view allowed) {
                                                                  return ascii::SameIgnoringCase(
                                                                      allowed, a.value);
                                                              })) &&
            (attribute->accepts == nullptr || attribute->accepts(a.value));
        if (!valueKnown) {
            return false;
        }
        if (reading.repeatedAt == kNone &&
            std::any_of(given.begin() + static_cast<std::ptrdiff_t>(firstGiven), given.end(),
                        [&](const Given& earlier) { return earlier.attribute == attribute; })) {
            reading.repeatedAt = a.at;
        }
        given.push_back({attribute, a.value, a.at});
        if (!attribute->trimsBlankTextWhen.empty()) {
            reading.trims = ascii::SameIgnoringCase(attribute->trimsBlankTextWhen, a.value);
        }
        if (!attribute->ignoresExpressionsWhen.empty()) {
            reading.ignoresExpressions =
                ascii::SameIgnoringCase(attribute->ignoresExpressionsWhen, a.value);
        }
        return true;
    });
    return reading;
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

Reverser::PageDirectives Reverser::ReadPageDirectives() {
    if (rules_.directives.empty()) {
        return {};
    }
    // The container reads every directive before it writes any text: one anywhere trims the
    // whole page, and one that contradicts another fails it.
    PageDirectives page;
    std::vector<Given> given;
    std::size_t wrongAt = kNone;
    // Where the one directive of a page that takes one only is not first, or another follows:
    // refused for a template too, which would copy it and fail alike.
    std::size_t outOfOrderAt = kNone;
    std::size_t first = text_.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    std::vector<std::size_t> directiveAt;
    const auto passed = [this](std::size_t offset) { Passed(offset); };
    directive::PageScan own;
    const directive::PageScan* scan = pageScan_;
    if (scan == nullptr) {
        own = directive::ScanPage(text_, rules_, passed);
        scan = &own;
    }
    const auto visit = [&](std::size_t from, std::string_view text) {
        directiveAt.push_back(from);
        if (rules_.directiveOnlyFirst) {
            const std::size_t opened = text_.rfind('<', from);
            if (opened != first) {
                outOfOrderAt = std::min(outOfOrderAt, opened);
            }
            first = kNone;
        }
        if (!rules_.tagLibraryDirective.empty()) {
            NoteTagPrefixes(text);
        }
        const std::size_t earlier = given.size();
        const DirectiveReading reading = ReadDirective(text, rules_, given);
        page.trims = page.trims || reading.trims;
        page.ignoresExpressions = page.ignoresExpressions || reading.ignoresExpressions;
        if (reading.repeatedAt != kNone) {
            wrongAt = std::min(wrongAt, from + reading.repeatedAt);
        }
        for (std::size_t i = earlier; i < given.size(); ++i) {
            given[i].at += from;
        }
        return true;
    };
    if (scan->overflowed) {
        directive::ForEachDirective(text_, rules_, visit, passed);
    } else {
        for (const directive::PageScan::Span& span : scan->directives) {
            visit(span.from, text_.substr(span.from, span.end - span.from));
        }
    }
    // Jasper reads the page in the encoding its mark, pageEncoding or a lowercase "charset="
    // names, and sends it in that one unless the content type names another, which the
    // encoding's check refuses; otherwise the server's configuration picks what it is sent in.
    const bool marked = rules_.byteOrderMarkNamesEncoding && text_.starts_with(kUtf8Mark);
    if (marked && !keepCode_) {
        // The mark reads the page as UTF-8: a pageEncoding of another fails it, a content type
        // of another sends it in that one.
        for (const Given& g : given) {
            std::string_view value = g.value;
            if (g.attribute->charset == CharsetValue::ContentType) {
                const std::size_t charset = ascii::FindIgnoringCase(value, "charset=");
                value = charset == kNone ? std::string_view{} : value.substr(charset + 8);
            }
            value = ascii::Trimmed(value);
            if (g.attribute->charset != CharsetValue::None && !value.empty() &&
                !ascii::SameIgnoringCase(value, "UTF-8") &&
                !ascii::SameIgnoringCase(value, "UTF8")) {
                Refuse(g.at, g.attribute->charset == CharsetValue::Name ? RefusalKind::WouldNotRun
                                                                        : RefusalKind::NotModelled);
            }
        }
    }
    if (rules_.serverChoosesUnnamedEncoding && !keepCode_) {
        const bool named = marked || std::ranges::any_of(given, [](const Given& g) {
                               const DirectiveAttribute& a = *g.attribute;
                               return a.charset == CharsetValue::Name ||
                                      (a.charset == CharsetValue::ContentType &&
                                       (a.sourceCharsetParameter.empty() ||
                                        g.value.find(a.sourceCharsetParameter) != kNone));
                           });
        encodingUnnamed_ = !named;
    }
    if (rules_.directivesScannedAnywhere) {
        RefuseScannedDirectives(directiveAt, *scan);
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
    if (const std::size_t at = std::min(keepCode_ ? kNone : wrongAt, outOfOrderAt); at != kNone) {
        Refuse(at, RefusalKind::WouldNotRun);
    }
    return page;
}

void Reverser::NoteTagPrefixes(std::string_view text) {
    std::size_t at = 0;
    directive::SkipSpace(text, at);
    if (directive::Name(text, at) != rules_.tagLibraryDirective) {
        return;
    }
    directive::ForEachAttribute(text, at, [&](const directive::Attribute& a) {
        if (a.name == "prefix" && !a.value.empty()) {
            // Appended piece by piece: GCC 12 at -O3 takes "<" + value for an overlapping copy.
            for (const std::string_view open : {std::string_view("<"), std::string_view("</")}) {
                std::string& opener = tagOpeners_.emplace_back(open);
                opener.append(a.value);
                opener.push_back(':');
            }
            // The prefix's first letter may now follow a marker's first byte.
            const auto first = static_cast<unsigned char>(a.value.front());
            if (markerSecondBytes_.count > 0 &&
                !(markerSecondBytes_.Add(ascii::Lower(first)) &&
                  markerSecondBytes_.Add(static_cast<unsigned char>(std::toupper(first))))) {
                markerSecondBytes_ = {};
            }
        }
        return true;
    });
}

void Reverser::RefuseScannedDirectives(std::span<const std::size_t> directiveAt,
                                       const directive::PageScan& scan) const {
    // Jasper looks for the page's encoding before it parses the page: in each "<%@ page" or
    // "<%@ tag " outside its comments, in code and strings too, where one fails the page
    // ("\"" is no quote there) or names the encoding.
    const TextMarker* marker = nullptr;
    for (const TextMarker& candidate : rules_.textMarkers) {
        if (candidate.action == TextAction::Directive) {
            marker = &candidate;
        }
    }
    const TextMarker* comment = nullptr;
    for (const TextMarker& candidate : rules_.textMarkers) {
        if (candidate.action == TextAction::Skip &&
            candidate.open.starts_with(marker->open.substr(0, 2))) {
            comment = &candidate;
        }
    }
    if (!scan.overflowed) {
        for (const std::size_t at : scan.scanned) {
            if (!std::ranges::binary_search(directiveAt, at + marker->open.size())) {
                Refuse(at, RefusalKind::NotModelled);
            }
        }
        return;
    }
    const std::string_view blockOpen = marker->open.substr(0, 2);
    const auto passed = [this](std::size_t offset) { Passed(offset); };
    const auto find = [&](std::string_view piece, std::size_t from) {
        return directive::FindPassing(text_, piece, from, passed);
    };
    for (std::size_t at = find(blockOpen, 0); at != kNone; at = find(blockOpen, at)) {
        if (comment != nullptr && text_.substr(at).starts_with(comment->open)) {
            const std::size_t end = find(comment->close, at + comment->open.size());
            if (end == kNone) {
                return;
            }
            at = end + comment->close.size();
            continue;
        }
        if (!text_.substr(at).starts_with(marker->open)) {
            at += blockOpen.size();
            continue;
        }
        std::size_t name = at + marker->open.size();
        directive::SkipSpace(text_, name);
        const std::string_view rest = text_.substr(name);
        if ((rest.starts_with("page") || rest.starts_with("tag ")) &&
            !std::ranges::binary_search(directiveAt, at + marker->open.size())) {
            Refuse(at, RefusalKind::NotModelled);
        }
        at += marker->open.size();
    }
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
        while (value < nextTagEnd_ && directive::IsSpace(ByteAt(value))) {
            ++value;
        }
        if (ByteAt(value) != '=') {
            continue;
        }
        ++value;
        while (value < nextTagEnd_ && directive::IsSpace(ByteAt(value))) {
            ++value;
        }
        value += ByteAt(value) == '"' || ByteAt(value) == '\'' ? 1 : 0;
        if (ascii::SameIgnoringCase(text_.substr(value, 6), "server")) {
            return true;
        }
    }
}

}  // namespace tarnwick::reverse
