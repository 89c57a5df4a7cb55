#include "conversion/script_forms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/ascii.h"
#include "conversion/codec.h"

namespace tarnwick {
const ScriptStyle* ScriptForm::StyleNamed(std::string_view style) const {
    for (const ScriptStyle& candidate : styles) {
        if (ascii::SameIgnoringCase(style, candidate.name)) {
            return &candidate;
        }
    }
    return nullptr;
}

namespace {

// The line as the pattern with one run of digits in place of its '#'.
bool MatchesNumbered(std::string_view pattern, std::string_view line) {
    const std::size_t hash = pattern.find('#');
    if (hash == std::string_view::npos) {
        return line == pattern;
    }
    const std::string_view before = pattern.substr(0, hash);
    const std::string_view after = pattern.substr(hash + 1);
    if (line.size() <= before.size() + after.size() || !line.starts_with(before) ||
        !line.ends_with(after)) {
        return false;
    }
    const std::string_view digits =
        line.substr(before.size(), line.size() - before.size() - after.size());
    return std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

std::string Declared(std::string_view pattern, std::string_view name) {
    std::string declared;
    for (std::size_t at; (at = pattern.find(kCharsetMark)) != std::string_view::npos;) {
        declared.append(pattern.substr(0, at)).append(name);
        pattern.remove_prefix(at + kCharsetMark.size());
    }
    return declared.append(pattern);
}

// Whether the line is the pattern with the name in place of each mark; compared piece by piece,
// since the reverse asks this of every line of a Jsp script's frame.
bool IsDeclared(std::string_view pattern, std::string_view name, std::string_view line) {
    for (std::size_t at; (at = pattern.find(kCharsetMark)) != std::string_view::npos;) {
        const std::string_view before = pattern.substr(0, at);
        if (!line.starts_with(before) || !line.substr(before.size()).starts_with(name)) {
            return false;
        }
        line.remove_prefix(before.size() + name.size());
        pattern.remove_prefix(at + kCharsetMark.size());
    }
    return line == pattern;
}

// The line as the pattern with one of the dialect's charset names in place of each mark.
bool MatchesDeclared(std::string_view pattern, const Charsets& charsets, std::string_view line) {
    if (pattern.find(kCharsetMark) == std::string_view::npos) {
        return line == pattern;
    }
    return std::ranges::any_of(
        std::array{charsets.utf8, charsets.gb18030, charsets.windows1252, charsets.utf16},
        [&](std::string_view name) { return !name.empty() && IsDeclared(pattern, name, line); });
}

}  // namespace

bool IsFrameLine(const ScriptForm& form, std::string_view line) {
    const auto in = [&](std::span<const std::string_view> lines, bool numbered) {
        return std::ranges::any_of(lines, [&](std::string_view pattern) {
            return numbered ? MatchesNumbered(pattern, line) : pattern == line;
        });
    };
    const ScriptStyle& style = form.DefaultStyle();
    {
        for (const Dialect* dialect : {&style.table, &style.exact}) {
            const bool opening = std::ranges::any_of(dialect->opening, [&](std::string_view p) {
                return MatchesDeclared(p, dialect->charsets, line);
            });
            const bool former = std::ranges::any_of(dialect->formerFrame, [&](std::string_view p) {
                return MatchesDeclared(p, dialect->charsets, line);
            });
            if (opening || former || in(dialect->closing, false) ||
                in(dialect->groupOpening, true) || in(dialect->groupClosing, true) ||
                (!dialect->groupCall.empty() && MatchesNumbered(dialect->groupCall, line))) {
                return true;
            }
        }
    }
    return false;
}

std::array<bool, 256> FrameLineStarts(const ScriptForm& form) {
    std::array<bool, 256> starts{};
    const auto add = [&](std::string_view pattern) {
        if (pattern.empty() || pattern.starts_with(kCharsetMark)) {
            starts.fill(true);
        } else if (pattern.front() == '#') {
            for (char digit = '0'; digit <= '9'; ++digit) {
                starts[static_cast<unsigned char>(digit)] = true;
            }
        } else {
            starts[static_cast<unsigned char>(pattern.front())] = true;
        }
    };
    const ScriptStyle& style = form.DefaultStyle();
    for (const Dialect* dialect : {&style.table, &style.exact}) {
        for (const auto* lines : {&dialect->opening, &dialect->formerFrame, &dialect->closing,
                                  &dialect->groupOpening, &dialect->groupClosing}) {
            std::ranges::for_each(*lines, add);
        }
        if (!dialect->groupCall.empty()) {
            add(dialect->groupCall);
        }
    }
    return starts;
}

std::optional<std::string> Redeclared(std::string_view line, std::string_view Charsets::*name) {
    for (const ScriptForm& form : ScriptForms()) {
        for (const ScriptStyle& style : form.styles) {
            for (const Dialect* dialect : {&style.table, &style.exact}) {
                for (const std::string_view pattern : dialect->opening) {
                    if (pattern.find(kCharsetMark) != std::string_view::npos &&
                        MatchesDeclared(pattern, dialect->charsets, line)) {
                        return Declared(pattern, dialect->charsets.*name);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

const ScriptForm* FormNamed(std::string_view name) {
    for (const ScriptForm& form : ScriptForms()) {
        if (ascii::SameIgnoringCase(name, form.name) ||
            ascii::SameIgnoringCase(name, form.plainName) ||
            std::ranges::any_of(form.aliases, [&](std::string_view alias) {
                return ascii::SameIgnoringCase(name, alias);
            })) {
            return &form;
        }
    }
    return nullptr;
}

const ScriptForm& FormNumbered(long long kind) {
    const std::span<const ScriptForm> forms = ScriptForms();
    return kind >= 1 && kind <= kFormCount ? forms[static_cast<std::size_t>(kind - 1)] : forms[0];
}

std::string JoinedNames(std::span<const std::string_view> names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            joined += i + 1 == names.size() ? " or " : ", ";
        }
        joined += names[i];
    }
    return joined;
}

std::string_view TextAfterClosing(const Dialect& dialect, bool textFollows) {
    if (dialect.closing.empty() || dialect.closing.back() != "%>" || dialect.lastLineBare ||
        (dialect.trimsBlankText && !textFollows)) {
        return {};
    }
    return "\r\n";
}

bool DirectiveTrimsBlankText(std::string_view directive) {
    return directive.find("trimDirectiveWhitespaces=\"true\"") != std::string_view::npos;
}

std::string PlainFormNames() {
    std::vector<std::string_view> names;
    for (const ScriptForm& form : ScriptForms()) {
        names.push_back(form.plainName);
    }
    return JoinedNames(names);
}

std::string StyleNames(const ScriptForm& form) {
    std::vector<std::string_view> names;
    for (const ScriptStyle& style : form.styles) {
        names.push_back(style.name);
    }
    return JoinedNames(names);
}

}  // namespace tarnwick
