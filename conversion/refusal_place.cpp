#include "conversion/refusal_place.h"

#include <algorithm>

#include "conversion/ascii.h"
#include "conversion/characters.h"
#include "conversion/line_splitter.h"

namespace tarnwick {
namespace {

// Counted in bytes, not characters; the excerpt may come out shorter so that it ends on a whole
// character.
constexpr std::size_t kExcerptBytes = 80;

// Past a quoted text that starts at `at`, on its line.
std::size_t PastQuoted(std::string_view line, std::size_t at) {
    const char quote = line[at];
    for (++at; at < line.size(); ++at) {
        // The character after a backslash is passed unread, so \" does not end the text. Without a
        // closing quote the result is the end of the line.
        if (line[at] == '\\') {
            ++at;
        } else if (line[at] == quote) {
            return at + 1;
        }
    }
    return line.size();
}

// How far the construct at the start of `line` reaches: a name with its call's arguments, an
// escape, a quoted text, a tag; otherwise the rest of the line.
std::size_t ConstructEnd(std::string_view line, RefusalKind kind) {
    if (line.empty()) {
        return 0;
    }
    const auto first = static_cast<unsigned char>(line[0]);
    if (kind == RefusalKind::BadEscape || kind == RefusalKind::NoSuchCharacter) {
        if (first != '\\') {
            return line.size();
        }
        std::size_t end = std::min<std::size_t>(2, line.size());
        if (end < line.size() && line[end] == '{') {
            const std::size_t close = line.find('}', end);
            return close == std::string_view::npos ? line.size() : close + 1;
        }
        while (end < line.size() && end < 6 && ascii::HexValue(line[end]) >= 0) {
            ++end;
        }
        return end;
    }
    if (kind != RefusalKind::NotLiteral) {
        return line.size();
    }
    if ((first == '$' || first == '#') && line.size() > 1 && line[1] == '{') {
        const std::size_t close = line.find('}');
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    if (ascii::IsNameChar(first) || first == '@' || first == '%') {
        std::size_t end = 1;
        for (;;) {
            while (end < line.size() && ascii::IsNameChar(line[end])) {
                ++end;
            }
            const std::string_view rest = line.substr(end);
            // A dot joins only before a letter, so a.b->c is one name while a concatenating dot
            // before a blank or a quote ends it.
            const std::size_t join =
                rest.starts_with("->") || rest.starts_with("::")                      ? 2
                : rest.starts_with(".") && rest.size() > 1 && ascii::IsAlpha(rest[1]) ? 1
                                                                                      : 0;
            if (join == 0) {
                break;
            }
            end += join;
        }
        if (end < line.size() && line[end] == '(') {
            int depth = 0;
            for (; end < line.size(); ++end) {
                if (line[end] == '"' || line[end] == '\'') {
                    // PastQuoted skips the string so that a bracket inside it, as in f(")"), is
                    // not counted. One is taken off because the loop adds it back.
                    end = PastQuoted(line, end) - 1;
                } else if (line[end] == '(') {
                    ++depth;
                } else if (line[end] == ')' && --depth == 0) {
                    return end + 1;
                }
            }
        }
        // Reached with no call after the name, or with a call left open on this line, where `end`
        // is already the line's length.
        return end;
    }
    if (first == '"' || first == '\'') {
        return PastQuoted(line, 0);
    }
    if (first == '<') {
        const std::size_t close = line.find('>');
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    return line.size();
}

}  // namespace

ReverseError RefusalAt(std::string_view script, std::size_t offset, RefusalKind kind,
                       LineEncoding encoding, const std::function<void(std::size_t read)>& read) {
    constexpr std::size_t kStep = std::size_t{1} << 22;
    std::size_t reported = 0;
    const auto progress = [&](std::size_t at) {
        if (read && at >= reported + kStep) {
            read(at);
            reported = at;
        }
    };
    ReverseError error;
    error.kind = kind;
    offset = std::min(offset, script.size());
    error.offset = offset;
    error.line = 1;
    std::size_t lineStart = 0;
    const char* const begin = script.data();
    for (const char* at = begin; at < begin + offset;) {
        const char* next = FindLineBreak(at, begin + offset);
        if (next == begin + offset) {
            break;
        }
        ++error.line;
        const std::size_t after =
            static_cast<std::size_t>(next - begin) +
            (*next == '\r' && next + 1 < begin + script.size() && next[1] == '\n' ? 2 : 1);
        lineStart = after;
        at = begin + std::min(after, offset);
        progress(after);
    }
    error.column = 1;
    for (std::size_t at = lineStart; at < offset;
         at += CharacterLength(script, at, encoding), ++error.column) {
        progress(at);
    }
    // Enough of the line for any excerpt, however long the line.
    const char* lineEnd =
        FindLineBreak(begin + offset, begin + std::min(script.size(), offset + 4096));
    const std::string_view line =
        script.substr(offset, static_cast<std::size_t>(lineEnd - begin) - offset);
    const std::string_view construct = ascii::Trimmed(line.substr(0, ConstructEnd(line, kind)));
    std::size_t end = 0;
    while (end < construct.size()) {
        const std::size_t length = CharacterLength(construct, end, encoding);
        if (end + length > kExcerptBytes) {
            break;
        }
        end += length;
    }
    error.excerpt = std::string(construct.substr(0, end));
    error.atScriptEnd = ascii::Trimmed(script.substr(offset)).empty();
    error.cut = end < construct.size();
    return error;
}

}  // namespace tarnwick
