// Feeds arbitrary text to the engine and checks what must hold for every input. The first two
// bytes choose the form (or none, which converts as the first), its style, the encoding and the
// size of the pieces the text is streamed in; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/characters.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "fuzz_input.h"

namespace tarnwick {
namespace {

constexpr Escaping kMode = Escaping::TARNWICK_FUZZ_MODE;

// The table mode written out again from its description: head, each quote replaced, tail.
struct Plain {
    std::string_view form;
    std::string_view head;
    std::string_view quote;
    std::string_view tail;
    // Texts that would end the script element or server block, or be replaced by the server,
    // however the line is quoted.
    std::string_view unsafe[2] = {};
};

constexpr Plain kPlain[] = {
    {"javascript", "document.writeln(\"", "\\\"", "\");", {"</", "<!--"}},
    {"asp", "Response.Write \"", "\"\"", "\"", {"%>", "<!--"}},
    {"php", "echo \"", "\\\"", "\\n\";"},
    {"jsp", "out.println(\"", "\\\"", "\");", {"%>"}},
    {"perl", "print \"", "\\\"", "\\n\";"},
    {"vbnet", "Response.Write (\"", "\"\"", "\");", {"%>", "<!--"}},
};

// The description of a form's default style, where there is one.
const Plain* PlainOf(const ScriptForm& form) {
    for (const Plain& plain : kPlain) {
        if (plain.form == form.plainName) {
            return &plain;
        }
    }
    return nullptr;
}

std::string PlainStatement(const Plain& plain, std::string_view line) {
    std::string out(plain.head);
    for (char c : line) {
        if (c == '"') {
            out += plain.quote;
        } else {
            out += c;
        }
    }
    return out += plain.tail;
}

bool LeavesTheBlockAlone(const Plain& plain, std::string_view statement) {
    for (std::string_view text : plain.unsafe) {
        if (!text.empty() && statement.find(text) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace tarnwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    const std::optional<FuzzInput> input = ReadFuzzInput(data, size);
    if (!input) {
        return 0;
    }
    // Any number outside the forms' converts as the first form.
    const ScriptForm& form = input->form != nullptr ? *input->form : ScriptForms().front();
    const ScriptStyle& style = input->form != nullptr ? *input->style : form.DefaultStyle();
    const Dialect& dialect = style.DialectFor(kMode);
    const LineEncoding encoding = input->encoding;
    // At most a few hundred pieces: tiny pieces of a long text made a run take seconds.
    const std::string_view text = input->text;
    const std::size_t piece = std::max(std::size_t{1} << (input->header >> 5), text.size() / 256);

    // The statement writer, line by line, shares no code with the stream's byte writer.
    const std::optional<HeredocPlan> plan = PlanFor(dialect, text);
    ScriptWriter writer(dialect, "\n", EncodingFor(kMode, encoding), plan ? &*plan : nullptr);
    std::string byLines;
    writer.Begin(byLines);
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line, Terminator terminator) {
        lines.emplace_back(line);
        writer.Statement(line, terminator, byLines);
    });
    writer.End(byLines);
    Check(ConvertText(style, text, "\n", kMode, encoding) == byLines,
          "the whole text converts as its lines do");

    ConversionStream stream(style, "\n", kMode, encoding, scan::ActiveLevel(),
                            plan ? &*plan : nullptr);
    std::string streamed;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        stream.Feed(text.substr(at, piece), streamed);
    }
    stream.Finish(streamed);
    Check(streamed == byLines, "the text streamed in pieces converts as it does whole");

    const Plain* plain = PlainOf(form);
    if (&style != &form.DefaultStyle() || plain == nullptr) {
        return 0;
    }
    // The statements, without the lines around them and their groups.
    std::vector<std::string> out;
    for (std::string& line : ConvertLines(form, lines, kMode, encoding)) {
        if (!IsFrameLine(form, line)) {
            out.push_back(std::move(line));
        }
    }
    Check(out.size() == lines.size(), "one statement per source line");
    const std::string lineEnd(dialect.writesAfterLine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& statement = out[i];
        Check(statement.find_first_of("\r\n") == std::string::npos, "a statement is one line");
        if (kMode == Escaping::Table) {
            Check(statement == PlainStatement(*plain, lines[i]), "table mode as described");
            continue;
        }
        // The round trip is promised for text well formed in its encoding; UTF-8 is safe
        // either way, as none of its continuation bytes is ASCII.
        if (encoding == LineEncoding::Gb18030 && !IsWellFormed(lines[i], encoding)) {
            continue;
        }
        Check(LeavesTheBlockAlone(*plain, statement), "nothing ends the block");
        // Inside the form's own opening and closing lines, as a template reads statements
        // only inside its tags.
        std::string script;
        // The lines as the writer gives them: a group's number, and the charset they declare.
        const auto numbered = [&](std::string_view line) {
            std::string one(line);
            std::ranges::replace(one, '#', '1');
            for (std::size_t at; (at = one.find(kCharsetMark)) != std::string::npos;) {
                one.replace(at, kCharsetMark.size(), dialect.charsets.For(encoding));
            }
            return one;
        };
        for (const auto lines : {dialect.opening, dialect.groupOpening}) {
            for (std::string_view line : lines) {
                script.append(numbered(line)).append("\r\n");
            }
        }
        script.append(statement);
        for (const auto lines : {dialect.groupClosing, dialect.closing}) {
            for (std::string_view line : lines) {
                script.append("\r\n").append(numbered(line));
            }
        }
        const ReversedText written = ReverseText(script, &form, encoding);
        Check(!written.error, "the statement reads back");
        Check(written.text == lines[i] + lineEnd, "the statement writes its line");
    }
    return 0;
}
