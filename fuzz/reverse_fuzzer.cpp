// Feeds arbitrary bytes to the reverse, both as a script and as a page. The first byte chooses
// the form (0 and 7: recognised from the script) and the encoding; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/characters.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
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
    if (guess && !reversed.error && reversed.form != nullptr) {
        const ReversedText again = ReverseText(text, reversed.form, encoding);
        Check(!again.error && again.text == reversed.text, "the recognised form reads alike");
    }

    // As a page: its exact script writes it back byte for byte (promised for GB18030 text that
    // is well formed; UTF-8 is safe either way).
    if (encoding == LineEncoding::Gb18030 && !IsWellFormed(text, encoding)) {
        return 0;
    }
    // Both front ends refuse a page that holds a zero byte, and the reverse stops at one.
    if (text.find('\0') != std::string_view::npos) {
        return 0;
    }
    const ScriptForm& form = given != nullptr ? *given : ScriptForms().front();
    // A template's text around the script is written as it stands, and so is the line end
    // after a closing "%>"; Php takes the one after its "?>".
    const bool outsideIsText = !LiteralRulesFor(form).textMarkers.empty();
    const std::string before = outsideIsText ? "<html>\r\n" : "";
    const std::string after = outsideIsText ? "</html>" : "";
    const auto closing = form.DialectFor(Escaping::Exact).closing;
    std::string page = before;
    page.append(text);
    const bool trimmed =
        std::ranges::any_of(form.DialectFor(Escaping::Exact).opening, [](std::string_view line) {
            return line.find("trimDirectiveWhitespaces") != std::string_view::npos;
        });
    // The directive drops only template text that is all white space; "</html>" is not.
    if (!closing.empty() && closing.back() == "%>" && (!trimmed || !after.empty()) &&
        !form.DialectFor(Escaping::Exact).lastLineBare) {
        page += "\r\n";
    }
    page += after;
    const ReversedText back =
        ReverseText(before + ConvertText(form, text, "\r\n", Escaping::Exact, encoding) + after,
                    &form, encoding);
    Check(!back.error, "an exact script reads back");
    Check(back.text == page, "an exact script writes its page");
    return 0;
}
