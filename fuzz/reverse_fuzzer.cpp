// Feeds arbitrary bytes to the reverse, both as a script and as a page. The first byte chooses
// the form (the last choice: recognised from the script), the encoding and the mode; the second
// the style and where template text goes among the statements; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/characters.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "fuzz_input.h"

namespace {

using namespace tarnwick;

// Text that no form's table mode escapes or reads as anything but itself.
bool PlainText(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(" <>=.,:;\r\n").find(c) != std::string_view::npos;
    });
}

// What the statements of a page write, line by line: exact mode the lines with their own
// ends, table mode each line followed by what the dialect writes after it.
std::vector<std::string> WrittenLines(std::string_view page, const Dialect& dialect,
                                      Escaping mode) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    const auto onLine = [&](std::string_view line, Terminator terminator) {
        static constexpr std::string_view kEnds[] = {"\n", "\r", "\r\n", ""};
        lines.emplace_back(line);
        // A heredoc's body holds the page's own line ends in either mode.
        lines.back() += mode == Escaping::Exact || dialect.ownLineEnds
                            ? kEnds[static_cast<int>(terminator)]
                            : dialect.writesAfterLine;
    };
    splitter.Feed(page, onLine);
    splitter.Finish(onLine);
    return lines;
}

// Template text put between two statements of a template's script: the block closed, text,
// and the block opened again. Only where every page line has one statement line of its own.
constexpr std::string_view kBetween = "<i>between</i>";

std::string WithTextBetween(const std::string& script, const ScriptForm& form,
                            const Dialect& dialect, std::size_t after) {
    const LiteralRules& rules = form.reading;
    std::string out;
    std::size_t statements = 0;
    for (std::size_t at = 0; at < script.size();) {
        const std::size_t end = std::min(script.find("\r\n", at), script.size());
        const std::size_t next = std::min(end + 2, script.size());
        const std::string_view line(script.data() + at, next - at);
        out += line;
        if (line.starts_with(dialect.head) && ++statements == after) {
            out += std::string(rules.blockClose) + std::string(kBetween) +
                   std::string(rules.blockOpen) + " ";
        }
        at = next;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<FuzzInput> input = ReadFuzzInput(data, size);
    if (!input) {
        return 0;
    }
    const LineEncoding encoding = input->encoding;
    const std::string_view text = input->text;

    // As a script: any bytes are read or refused, and a recognised form reads them the same.
    const ScriptForm* given = input->form;
    const bool guess = given == nullptr;
    const ReversedText reversed = ReverseText(text, given, encoding);
    Check(!reversed.error || reversed.text.empty(), "a refused script writes nothing");
    if (reversed.error) {
        Check(reversed.error->line > 0 && reversed.error->column > 0 &&
                  reversed.error->offset <= text.size(),
              "a refusal names its place");
    }
    // The converter's own print statements, read by their bytes, read as the grammar reads them.
    const auto sameReading = [&](const ReversedText& fast, ReverseMode mode) {
        const ReversedText grammar = ReverseTextByGrammar(text, fast.form, encoding, mode);
        Check(fast.error.has_value() == grammar.error.has_value() && fast.text == grammar.text &&
                  (!fast.error || (fast.error->kind == grammar.error->kind &&
                                   fast.error->offset == grammar.error->offset)),
              "the fast reading and the grammar agree");
    };
    if (reversed.form != nullptr) {
        sameReading(reversed, ReverseMode::Page);
    }
    if (guess && !reversed.error && reversed.form != nullptr) {
        const ReversedText again = ReverseText(text, reversed.form, encoding);
        Check(!again.error && again.text == reversed.text, "the recognised form reads alike");
    }
    // Kept as a template, any script is read or refused, and a script that prints only
    // literals gives a template that prints the same.
    if (given != nullptr && CanKeepCode(*given)) {
        const ReversedText kept =
            ReverseText(text, given, encoding, nullptr, ReverseMode::KeepCode);
        Check(!kept.error || kept.text.empty(), "a refused template writes nothing");
        sameReading(kept, ReverseMode::KeepCode);
        if (!reversed.error) {
            Check(!kept.error, "a script that reads reads as a template");
            const ReversedText printed = ReverseText(kept.text, given, encoding);
            Check(!printed.error && printed.text == reversed.text,
                  "the template of a literal script prints its text");
        }
    }

    // As a page: its script in the chosen style and mode writes it back byte for byte
    // (promised for GB18030 text that is well formed; UTF-8 is safe either way), in the table
    // mode for text that it does not escape.
    if (encoding == LineEncoding::Gb18030 && !IsWellFormed(text, encoding)) {
        return 0;
    }
    // Both front ends refuse a page that holds a zero byte, and the reverse stops at one.
    if (text.find('\0') != std::string_view::npos) {
        return 0;
    }
    const ScriptForm& form = given != nullptr ? *given : ScriptForms().front();
    const ScriptStyle& style = *input->style;
    const Escaping mode = input->header & 32 ? Escaping::Table : Escaping::Exact;
    if (mode == Escaping::Table && !PlainText(text)) {
        return 0;
    }
    const Dialect& dialect = style.DialectFor(mode);
    const std::vector<std::string> lines = WrittenLines(text, dialect, mode);

    // A template's text around the script is written as it stands, and so is the line end
    // after a closing "%>"; Php takes the one after its "?>". Between two statements it is
    // written where it stands.
    const bool isTemplate = CanKeepCode(form);
    const std::string before = isTemplate ? "<html>\r\n" : "";
    const std::string after = isTemplate ? "</html>" : "";
    std::string script = ConvertText(style, text, "\r\n", mode, encoding);
    std::size_t between = lines.size() + 1;  // none
    if (isTemplate && !dialect.head.empty() && dialect.groupStatements == 0 &&
        dialect.chunkBytes == 0) {
        between = data[1] / 16 % (lines.size() + 1);
        script = WithTextBetween(script, form, dialect, between);
    }
    std::string page = before;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        page += lines[i];
        page += i + 1 == between ? kBetween : "";
    }
    // The directive drops template text that is all white space up to the next "<" or tag:
    // the line end before "</html>" too, as Tomcat does.
    page += TextAfterClosing(dialect, !after.empty() && !after.starts_with('<'));
    page += after;
    const std::string whole = before + script + after;
    const ReversedText back = ReverseText(whole, &form, encoding);
    Check(!back.error, "a converted script reads back");
    Check(back.text == page, "a converted script writes its page");
    // Its statements are the ones read by their bytes: the grammar reads them alike.
    Check(ReverseTextByGrammar(whole, &form, encoding).text == back.text,
          "the grammar reads a converted script as the fast reading does");
    return 0;
}
