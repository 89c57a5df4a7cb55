#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"

namespace tarnwick {
namespace {

// Lines that put every escape of every dialect, multi-byte characters and each kind of line
// break next to whatever edge a piece may have; one line is long enough for Jsp's cuts.
std::string TrickyText(LineEncoding encoding) {
    const bool gb = encoding == LineEncoding::Gb18030;
    // Windows-1252 takes the UTF-8 bytes as characters of its own, and has curly quotes.
    const std::string wide =
        gb ? "\xd6\xd0\x81\x5c\x81\x40\x81\x36\xa6\x35\xa1\xb0"
           : "\xe4\xb8\xad\xe2\x80\xa8\xe2\x80\x9c\xc2\x85\xef\xbc\x82" +
                 std::string(encoding == LineEncoding::Windows1252 ? "\x93\x94" : "");
    // Also the starts of escapes of several bytes, left unfinished.
    const std::string bits[] = {"\"", "\\", "</",  "<!--", "%>",
                                "$",  "@",  "a",   " ",    wide,
                                "<",  "<!", "<!-", "%",    wide.substr(0, 2)};
    std::string text = "plain\r\n\r\nsay \"hi\"\r\r\n\n" + wide + "\n";
    std::string longLine;
    for (std::size_t i = 0; longLine.size() < 40000; ++i) {
        longLine += bits[(i * 7) % std::size(bits)];
        longLine.append(i % 13, 'x');
    }
    text += longLine + "\r" + longLine.substr(100) + "\n";
    // Lines at Jsp's limit and one byte over it, the second ending in a CR of its own.
    text += std::string(16000, 'l') + "\r\n" + std::string(16001, 'm') + "\r" + "short\n";
    for (int i = 0; i < 2000; ++i) {
        text += bits[i % std::size(bits)] + std::string(i % 5, 'y') + (i % 3 ? "\n" : "\r\n");
    }
    return text + "\"no break at the end";
}

// The script written line by line by the statement writer, which shares no code with the
// stream's byte writer.
std::string ByLines(const ScriptStyle& style, Escaping mode, LineEncoding encoding,
                    std::string_view text) {
    const std::optional<HeredocPlan> plan = PlanFor(style.DialectFor(mode), text);
    ScriptWriter writer(style.DialectFor(mode), "\r\n", EncodingFor(mode, encoding),
                        plan ? &*plan : nullptr);
    std::string out;
    writer.Begin(out);
    ForEachLine(text, [&](std::string_view line, Terminator terminator) {
        writer.Statement(line, terminator, out);
    });
    writer.End(out);
    return out;
}

std::string Streamed(const ScriptStyle& style, Escaping mode, LineEncoding encoding,
                     std::string_view text, std::size_t piece,
                     scan::Level level = scan::ActiveLevel()) {
    const std::optional<HeredocPlan> plan = PlanFor(style.DialectFor(mode), text);
    ConversionStream stream(style, "\r\n", mode, encoding, level, plan ? &*plan : nullptr);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        stream.Feed(text.substr(at, piece), out);
    }
    stream.Finish(out);
    return out;
}

TEST(ConversionStream, AnyPieceSizeGivesTheWholeTextsScript) {
    for (LineEncoding encoding :
         {LineEncoding::Utf8, LineEncoding::Gb18030, LineEncoding::Windows1252}) {
        const std::string text = TrickyText(encoding);
        for (Escaping mode : {Escaping::Table, Escaping::Exact}) {
            for (const ScriptForm& form : ScriptForms()) {
                for (const ScriptStyle& style : form.styles) {
                    const std::string whole = ConvertText(style, text, "\r\n", mode, encoding);
                    ASSERT_TRUE(whole == ByLines(style, mode, encoding, text))
                        << form.name << " " << style.name
                        << (mode == Escaping::Exact ? " exact" : " table") << " in encoding "
                        << static_cast<int>(encoding);
                    // Every edge for the default style; the others share its writer, so a few
                    // sizes keep the sanitizer build within its time.
                    const std::vector<std::size_t> all = {
                        1, 2, 3, 4, 4095, 4096, 4097, 16001, 65536, 131071, 131072, 131073};
                    const std::vector<std::size_t> few = {3, 4097, 131073};
                    for (std::size_t piece : &style == &form.DefaultStyle() ? all : few) {
                        ASSERT_TRUE(Streamed(style, mode, encoding, text, piece) == whole)
                            << form.name << " " << style.name
                            << (mode == Escaping::Exact ? " exact" : " table") << " in encoding "
                            << static_cast<int>(encoding) << ", pieces of " << piece;
                    }
                }
            }
        }
    }
}

// Where a dialect cuts long lines, an escape or a character across the cut must move whole into
// the next piece even when the stream has not yet seen its last byte.
TEST(ConversionStream, ACutLineKeepsItsEscapesWhole) {
    for (const ScriptForm& form : ScriptForms()) {
        const std::size_t cut = form.DialectFor(Escaping::Exact).chunkBytes;
        if (cut == 0) {
            continue;
        }
        for (std::string_view item : {"%>", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\\"}) {
            for (std::size_t before = cut - 4; before <= cut; ++before) {
                const std::string text = std::string(before, 'a') + std::string(item) + "bb\n";
                const std::string whole = ConvertText(form, text, "\r\n", Escaping::Exact);
                ASSERT_TRUE(whole == ByLines(form.DefaultStyle(), Escaping::Exact,
                                             LineEncoding::Utf8, text));
                for (std::size_t piece : {1, 3}) {
                    ASSERT_TRUE(Streamed(form.DefaultStyle(), Escaping::Exact, LineEncoding::Utf8,
                                         text, piece) == whole)
                        << form.name << ": " << before << " bytes before the escape, pieces of "
                        << piece;
                }
            }
        }
    }
}

// GB18030 text where a byte that starts an escape, or a trail byte that Php and Perl write in
// hex, may be a later byte of a character: after a lead, in four-byte characters, in malformed
// sequences and next to line breaks.
std::string Gb18030Text(std::size_t size) {
    static constexpr std::string_view kBits[] = {"\x81\x5c",
                                                 "\x81\x40",
                                                 "\xfe\x5c\\",
                                                 "\xd6\xd0",
                                                 "\x81\x30\x81\x30",
                                                 "\x81\x36\xa6\x35",
                                                 "\x81\x36\xa6\x36",
                                                 "\x81\x30\x81\x35",
                                                 "\xa1\xb0",
                                                 "\xa1\xb1",
                                                 "\xa3\xa2",
                                                 "\x81\x81\x36\xa6\x35",
                                                 "\xa1\xa1\xb0",
                                                 "\x81",
                                                 "\x81\x30",
                                                 "\x81\x30\x81",
                                                 "\x81\x30\x5c",
                                                 "\x81\x39\xfe\x39",
                                                 "\x80",
                                                 "\xff",
                                                 "0",
                                                 "\\",
                                                 "\"",
                                                 "$",
                                                 "@",
                                                 "%>",
                                                 "<!--",
                                                 "</",
                                                 "a",
                                                 "\r",
                                                 "\n",
                                                 "\r\n"};
    std::minstd_rand random(18030);
    std::string text;
    while (text.size() < size) {
        text += kBits[random() % std::size(kBits)];
    }
    return text;
}

TEST(ConversionStream, Gb18030ExactEscapesOnlyWhereCharactersStart) {
    const std::string text = Gb18030Text(150000);
    for (const ScriptForm& form : ScriptForms()) {
        const std::string whole =
            ByLines(form.DefaultStyle(), Escaping::Exact, LineEncoding::Gb18030, text);
        for (scan::Level level : scan::Levels()) {
            for (std::size_t piece :
                 {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4097},
                  std::size_t{65535}, std::size_t{65537}, text.size()}) {
                ASSERT_TRUE(Streamed(form.DefaultStyle(), Escaping::Exact, LineEncoding::Gb18030,
                                     text, piece, level) == whole)
                    << form.name << " at level " << static_cast<int>(level) << ", pieces of "
                    << piece;
            }
        }
    }
}

// The byte writer takes a piece in blocks; a character across a block's end, in a run of
// ASCII or of characters, stays whole and keeps its alignment.
TEST(ConversionStream, Gb18030CharactersAcrossABlockEnd) {
    constexpr std::size_t kBlock = 1 << 16;
    for (std::string_view filler : {"a", "\xd6\xd0", "\x81\x30\x81\x30"}) {
        for (std::string_view item : {"\x81\x5c", "\x81\x30\x81\x30", "\x81\x36\xa6\x35", "\x81"}) {
            for (std::size_t before = kBlock - 4; before <= kBlock + 1; ++before) {
                std::string text;
                while (text.size() < before) {
                    text += filler;
                }
                text.resize(before);
                text += std::string(item) + "\\@\"" + std::string(item) + "\n";
                for (const ScriptForm& form : ScriptForms()) {
                    const std::string whole =
                        ByLines(form.DefaultStyle(), Escaping::Exact, LineEncoding::Gb18030, text);
                    for (std::size_t piece : {text.size(), kBlock - 1}) {
                        ASSERT_TRUE(Streamed(form.DefaultStyle(), Escaping::Exact,
                                             LineEncoding::Gb18030, text, piece) == whole)
                            << form.name << ": " << before << " bytes before, pieces of " << piece;
                    }
                }
            }
        }
    }
}

TEST(ConversionStream, EmptyPiecesAndNoneChangeNothing) {
    for (const ScriptForm& form : ScriptForms()) {
        ConversionStream stream(form, "\n");
        std::string out;
        stream.Finish(out);
        EXPECT_EQ(out, ConvertText(form, "", "\n")) << form.name;
        out.clear();
        for (std::string_view piece : {"", "a\r", "", "\nb", ""}) {
            stream.Feed(piece, out);
        }
        stream.Finish(out);
        EXPECT_EQ(out, ConvertText(form, "a\r\nb", "\n")) << form.name;
    }
}

}  // namespace
}  // namespace tarnwick
