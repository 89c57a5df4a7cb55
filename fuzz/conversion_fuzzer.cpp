// Feeds arbitrary text to the engine and checks what must hold for every input. The first byte
// chooses the form as the window's number does (values beyond 1..6 included), the encoding and
// the size of the pieces the text is streamed in; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string_view head;
    std::string_view quote;
    std::string_view tail;
};

constexpr Plain kPlain[] = {
    {"document.writeln(\"", "\\\"", "\");"}, {"Response.Write \"", "\"\"", "\""},
    {"echo \"", "\\\"", "\\n\";"},           {"out.println(\"", "\\\"", "\");"},
    {"print \"", "\\\"", "\\n\";"},          {"Response.Write (\"", "\"\"", "\");"},
};

std::string PlainStatement(int realKind, std::string_view line) {
    const Plain& plain = kPlain[realKind - 1];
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

// Texts that would end the script element or server block, or be replaced by the server,
// however the line is quoted.
bool LeavesTheBlockAlone(int kind, std::string_view statement) {
    const std::string_view unsafe[][2] = {{"</", "<!--"}, {"%>", "<!--"}, {"", ""},
                                          {"%>", ""},     {"", ""},       {"%>", "<!--"}};
    for (std::string_view text : unsafe[kind - 1]) {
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
    const int kind = input->kind;
    const int realKind = kind >= 1 && kind <= kFormCount ? kind : 1;
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(realKind - 1)];
    const LineEncoding encoding = input->encoding;
    // At most a few hundred pieces: tiny pieces of a long text made a run take seconds.
    const std::string_view text = input->text;
    const std::size_t piece = std::max(std::size_t{1} << (input->header >> 4), text.size() / 256);

    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });

    const std::vector<std::string> out = ConvertLines(form, lines, kMode, encoding);
    Check(out.size() == form.opening.size() + lines.size() + form.closing.size(),
          "one statement per source line");

    std::string joined;
    for (const std::string& line : out) {
        joined += line + "\n";
    }
    Check(ConvertText(form, text, "\n", kMode, encoding) == joined,
          "the whole text converts as its lines do");

    ConversionStream stream(form, "\n", kMode, encoding);
    std::string streamed;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        stream.Feed(text.substr(at, piece), streamed);
    }
    stream.Finish(streamed);
    Check(streamed == joined, "the text streamed in pieces converts as it does whole");

    const std::string lineEnd(form.exact.writesAfterLine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& statement = out[form.opening.size() + i];
        Check(statement.find_first_of("\r\n") == std::string::npos, "a statement is one line");
        if (kMode == Escaping::Table) {
            Check(statement == PlainStatement(realKind, lines[i]), "table mode as described");
            continue;
        }
        // The round trip is promised for text well formed in its encoding; UTF-8 is safe
        // either way, as none of its continuation bytes is ASCII.
        if (encoding == LineEncoding::Gb18030 && !IsWellFormed(lines[i], encoding)) {
            continue;
        }
        Check(LeavesTheBlockAlone(realKind, statement), "nothing ends the block");
        const ReversedText written = ReverseText(statement, &form, encoding);
        Check(!written.error, "the statement reads back");
        Check(written.text == lines[i] + lineEnd, "the statement writes its line");
    }
    return 0;
}
