#include "conversion/script_recognition.h"

#include <algorithm>
#include <vector>

#include "conversion/ascii.h"
#include "conversion/codec.h"
#include "conversion/script_forms.h"

namespace tarnwick {
namespace {

constexpr std::size_t kLookBytes = std::size_t{1} << 20;
constexpr std::size_t kNone = std::string_view::npos;

bool IsBlankOrLineEnd(char c) {
    return ascii::IsBlank(static_cast<unsigned char>(c)) || c == '\r' || c == '\n';
}

std::size_t Find(std::string_view text, std::string_view piece, bool ignoreCase,
                 std::size_t from = 0) {
    return ignoreCase ? ascii::FindIgnoringCase(text, piece, from) : text.find(piece, from);
}

// Past blanks, line ends and the comments every form shares.
std::string_view FirstStatement(std::string_view text) {
    for (;;) {
        while (!text.empty() && IsBlankOrLineEnd(text.front())) {
            text.remove_prefix(1);
        }
        if (text.starts_with("//") || text.starts_with("#")) {
            const std::size_t end = text.find_first_of("\r\n");
            text.remove_prefix(end == kNone ? text.size() : end);
        } else if (text.starts_with("/*")) {
            const std::size_t end = text.find("*/", 2);
            text.remove_prefix(end == kNone ? text.size() : end + 2);
        } else {
            return text;
        }
    }
}

bool StartsWith(std::string_view text, const Sign& sign) {
    if (!ascii::StartsWith(text, sign.text, sign.ignoreCase)) {
        return false;
    }
    const std::string_view rest = text.substr(sign.text.size());
    if (sign.wordEnds && !rest.empty() && ascii::IsNameChar(static_cast<unsigned char>(rest[0]))) {
        return false;
    }
    const std::string_view tag = text.substr(0, text.find('>'));
    return (sign.tagHolds.empty() || ascii::FindIgnoringCase(tag, sign.tagHolds) != kNone) &&
           (sign.tagLacks.empty() || ascii::FindIgnoringCase(tag, sign.tagLacks) == kNone);
}

bool Holds(std::string_view text, const Sign& sign) {
    return Find(text, sign.text, sign.ignoreCase) != kNone;
}

// The program a #! line runs, past "env" and its options: "perl" in "#!/usr/bin/env -S perl -w".
std::string_view Interpreter(std::string_view line) {
    std::string_view rest = line.substr(2);
    const auto nextWord = [&] {
        while (!rest.empty() && ascii::IsBlank(static_cast<unsigned char>(rest.front()))) {
            rest.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < rest.size() && !ascii::IsBlank(static_cast<unsigned char>(rest[end]))) {
            ++end;
        }
        const std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        return word;
    };
    std::string_view program = nextWord();
    program.remove_prefix(std::min(program.rfind('/') + 1, program.size()));
    if (program == "env") {
        do {
            program = nextWord();
        } while (program.starts_with('-'));
    }
    return program;
}

// Where the form's template first opens code; npos where it does not.
std::size_t FirstCodeTag(const ScriptForm& form, std::string_view text) {
    std::size_t first = kNone;
    for (const Sign& sign : form.signs.opensCode) {
        for (std::size_t at = Find(text, sign.text, sign.ignoreCase); at < first;
             at = Find(text, sign.text, sign.ignoreCase, at + 1)) {
            const std::size_t after = at + sign.text.size();
            if (!sign.blankAfter || after >= text.size() || IsBlankOrLineEnd(text[after])) {
                first = at;
                break;
            }
        }
    }
    return first;
}

// A directive of attributes only, as classic Asp's is, whose first attribute the form reads.
bool DirectiveOfAttributes(const ScriptForm& form, std::string_view text) {
    const LiteralRules& reading = form.reading;
    for (const TextMarker& marker : reading.textMarkers) {
        const std::size_t directive = text.find(marker.open);
        if (marker.action != TextAction::Directive || directive == kNone) {
            continue;
        }
        std::size_t at = directive + marker.open.size();
        while (at < text.size() && ascii::IsBlank(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        for (const DirectiveRule& rule : reading.directives) {
            if (rule.name.empty() &&
                std::ranges::any_of(rule.attributes, [&](const DirectiveAttribute& attribute) {
                    return ascii::StartsWith(text.substr(at), attribute.name,
                                             reading.directivesIgnoreCase);
                })) {
                return true;
            }
        }
    }
    return false;
}

// A print statement of the form that may go without parentheses, called without them.
bool PrinterCalledBare(const ScriptForm& form, std::string_view text) {
    const bool ignoreCase = form.reading.printersIgnoreCase;
    for (const Printer& printer : form.reading.printers) {
        for (std::size_t at = Find(text, printer.name, ignoreCase);
             !printer.needsParentheses && at != kNone;
             at = Find(text, printer.name, ignoreCase, at + 1)) {
            std::size_t after = at + printer.name.size();
            while (after < text.size() && ascii::IsBlank(static_cast<unsigned char>(text[after]))) {
                ++after;
            }
            if (after >= text.size() || text[after] != '(') {
                return true;
            }
        }
    }
    return false;
}

// A print statement of the form that needs parentheses, called.
bool PrinterCalled(const ScriptForm& form, std::string_view text) {
    return std::ranges::any_of(form.reading.printers, [&](const Printer& printer) {
        return printer.needsParentheses &&
               Find(text, printer.name, form.reading.printersIgnoreCase) != kNone;
    });
}

// Among forms whose templates open code with the same tag: what they hold, the directive,
// then their print statements; the first of them when nothing tells.
const ScriptForm* AmongSharedTag(std::span<const ScriptForm* const> forms, std::string_view text) {
    for (const ScriptForm* form : forms) {
        if (std::ranges::any_of(form->signs.sharedTagHolds,
                                [&](const Sign& sign) { return Holds(text, sign); })) {
            return form;
        }
    }
    using Tells = bool (*)(const ScriptForm&, std::string_view);
    for (const Tells tells : {&DirectiveOfAttributes, &PrinterCalledBare, &PrinterCalled}) {
        for (const ScriptForm* form : forms) {
            if (tells(*form, text)) {
                return form;
            }
        }
    }
    return forms.front();
}

}  // namespace

const ScriptForm* RecogniseForm(std::string_view whole) {
    // The start tells in practice; the rest is read only when it does not, so that a large
    // script is not read once more only to be recognised.
    if (whole.size() > kLookBytes) {
        if (const ScriptForm* form = RecogniseForm(whole.substr(0, kLookBytes))) {
            return form;
        }
    }
    const std::span<const ScriptForm> forms = ScriptForms();
    std::string_view text = whole;
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    if (text.starts_with("#!")) {
        const std::string_view program = Interpreter(text.substr(0, text.find_first_of("\r\n")));
        for (const ScriptForm& form : forms) {
            if (std::ranges::any_of(form.signs.interpreters, [&](std::string_view name) {
                    return program.find(name) != kNone;
                })) {
                return &form;
            }
        }
    }
    const std::string_view first = FirstStatement(text);
    for (const ScriptForm& form : forms) {
        if (std::ranges::any_of(form.signs.firstStatement,
                                [&](const Sign& sign) { return StartsWith(first, sign); })) {
            return &form;
        }
    }
    // The template whose tag comes first: a template's text may hold another's.
    std::vector<const ScriptForm*> opening;
    std::size_t earliest = kNone;
    for (const ScriptForm& form : forms) {
        const std::size_t at = FirstCodeTag(form, text);
        if (at != kNone && at < earliest) {
            opening.clear();
            earliest = at;
        }
        if (at != kNone && at == earliest) {
            opening.push_back(&form);
        }
    }
    if (!opening.empty()) {
        return AmongSharedTag(opening, text);
    }
    for (const ScriptForm& form : forms) {
        if (std::ranges::any_of(form.signs.anywhere,
                                [&](const Sign& sign) { return Holds(text, sign); })) {
            return &form;
        }
    }
    return nullptr;
}

const ScriptForm* FormOfFileName(std::string_view name) {
    for (const ScriptForm& form : ScriptForms()) {
        if (std::ranges::any_of(form.signs.fileEndings, [&](std::string_view ending) {
                return name.size() > ending.size() &&
                       ascii::SameIgnoringCase(name.substr(name.size() - ending.size()), ending);
            })) {
            return &form;
        }
    }
    return nullptr;
}

}  // namespace tarnwick
