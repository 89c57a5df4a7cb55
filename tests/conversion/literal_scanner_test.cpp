#include "conversion/reverse/literal_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_forms.h"

namespace tarnwick::reverse {
namespace {

// A token as the test names it: its kind's letter and the bytes it covers.
// R run, E end, Q quote, D doubled quote, S simple escape, B other backslash, X other byte.
std::string Tokens(std::string_view formName, std::string_view body, LineEncoding encoding,
                   std::size_t quoteIndex = 0) {
    const ScriptForm& form = *FormNamed(formName);
    const QuoteRules& quote = form.reading.quotes[quoteIndex];
    const Specials specials = SpecialsFor(quote, form.reading, encoding);
    const LiteralScanner scanner{
        body,        &specials,
        body.size(), scan::ActiveLevel(),
        encoding,    form.reading.codePoints && encoding == LineEncoding::Gb18030,
        false};
    static constexpr std::string_view kLetters = "REQDSBX";
    std::string out;
    for (std::size_t at = 0;;) {
        const LiteralToken token = scanner.Next(at);
        out += kLetters[static_cast<std::size_t>(token.kind)];
        if (token.kind == LiteralTokenKind::End || token.kind == LiteralTokenKind::Quote) {
            return out;
        }
        out += '(';
        out += body.substr(token.from, token.to - token.from);
        out += ')';
        at = token.to;
    }
}

struct TokenCase {
    std::string_view form;
    std::string_view body;
    LineEncoding encoding;
    std::string_view tokens;
};

TEST(LiteralScannerTest, CutsABodyWhereTheGrammarMustLook) {
    constexpr auto kUtf8 = LineEncoding::Utf8;
    constexpr auto kGb = LineEncoding::Gb18030;
    const TokenCase cases[] = {
        {"php", "ab\\\"c\\n\"", kUtf8, "R(ab)S(\\\")R(c)S(\\n)Q"},
        // \0 may start an octal escape, \u a code point: the grammar reads them.
        {"php", "\\0\\u{41}\"", kUtf8, "B(\\)R(0)B(\\)R(u{41})Q"},
        {"php", "a$b\"", kUtf8, "R(a)X($)R(b)Q"},
        {"asp", "a\"\"b\"", kUtf8, "R(a)D(\"\")R(b)Q"},
        {"asp", "a%>\"", kUtf8, "R(a)X(%)R(>)Q"},
        {"javascript", "a\nb", kUtf8, "R(a)X(\n)R(b)E"},
        {"javascript", "a</script>\"", kUtf8, "R(a)X(<)R(/script>)Q"},
        // A GB18030 character whose second byte is a backslash holds no escape.
        {"jsp", "\xd1\x5c\\t\"", kGb, "R(\xd1\x5c)S(\\t)Q"},
        {"jsp", "\xd1\x5c\\t\"", kUtf8, "R(\xd1)S(\\\\)R(t)Q"},
        // VB.NET ends a literal at a curly quote too: its first byte is looked at.
        {"vbnet", "a\u201cb\"", kUtf8,
         "R(a)X(\xe2)R(\x80\x9c"
         "b)Q"},
        {"vbnet",
         "a\xa1\xb0"
         "b\"",
         kGb,
         "R(a)X(\xa1)R(\xb0"
         "b)Q"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(Tokens(c.form, c.body, c.encoding), c.tokens) << c.form << ": " << c.body;
    }
}

TEST(LiteralScannerTest, CountsARunAsAJavaConstantHoldsIt) {
    struct JavaCase {
        std::string_view run;
        LineEncoding encoding;
        std::size_t bytes;
    };
    // A four-byte UTF-8 character is two surrogates of three bytes each; Latin-1 above 0x7f
    // takes two bytes in a class file, which a Windows-1252 page holds in one.
    const JavaCase cases[] = {
        {"abcdefghij", LineEncoding::Utf8, 10},
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
         "abc\xe4\xb8\xad",
         LineEncoding::Utf8, 6 + 6 + 3 + 3},
        {"r\xe9sum\xe9 r\xe9sum\xe9", LineEncoding::Windows1252, 13 + 4 * 2},
        {"\xd6\xd0\x81\x30\x81\x30", LineEncoding::Gb18030, 3 + 3},
    };
    const ScriptForm& jsp = *FormNamed("jsp");
    for (const JavaCase& c : cases) {
        const Specials specials = SpecialsFor(jsp.reading.quotes[0], jsp.reading, c.encoding);
        const LiteralScanner scanner{c.run,        &specials,
                                     c.run.size(), scan::ActiveLevel(),
                                     c.encoding,   c.encoding == LineEncoding::Gb18030,
                                     true};
        const LiteralToken token = scanner.Next(0);
        EXPECT_EQ(token.kind, LiteralTokenKind::Run);
        EXPECT_EQ(token.to, c.run.size());
        EXPECT_EQ(token.constantBytes, c.bytes) << c.run;
    }
}

TEST(LiteralScannerTest, CutsALongRunSoThatItIsWrittenAsItIsRead) {
    const std::string body = std::string(3 * kFlushBytes + 5, 'a') + "\"";
    const ScriptForm& php = *FormNamed("php");
    const Specials specials = SpecialsFor(php.reading.quotes[0], php.reading, LineEncoding::Utf8);
    const LiteralScanner scanner{
        body, &specials, body.size(), scan::ActiveLevel(), LineEncoding::Utf8, false, false};
    std::vector<std::size_t> runs;
    std::size_t at = 0;
    for (LiteralToken token = scanner.Next(at); token.kind == LiteralTokenKind::Run;
         token = scanner.Next(at)) {
        runs.push_back(token.to - token.from);
        at = token.to;
    }
    EXPECT_EQ(runs, (std::vector<std::size_t>{kFlushBytes, kFlushBytes, kFlushBytes, 5}));
    EXPECT_EQ(scanner.Next(at).kind, LiteralTokenKind::Quote);
}

}  // namespace
}  // namespace tarnwick::reverse
