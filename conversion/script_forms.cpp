#include "conversion/script_forms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/ascii.h"
#include "conversion/codec.h"

namespace tarnwick {
namespace {

// The script element around every JavaScript style, with what a style adds inside it.
#define TARNWICK_SCRIPT_OPEN "<script language=\"JavaScript\">", "<!--"
#define TARNWICK_SCRIPT_CLOSE "//-->", "</script>"

constexpr std::string_view kScriptOpening[] = {TARNWICK_SCRIPT_OPEN};
constexpr std::string_view kScriptClosing[] = {TARNWICK_SCRIPT_CLOSE};
constexpr std::string_view kConcatOpening[] = {TARNWICK_SCRIPT_OPEN, "var html ="};
constexpr std::string_view kConcatClosing[] = {"    \"\";", "document.write(html);",
                                               TARNWICK_SCRIPT_CLOSE};
constexpr std::string_view kConcatSingleClosing[] = {"    '';", "document.write(html);",
                                                     TARNWICK_SCRIPT_CLOSE};
constexpr std::string_view kAccumulateOpening[] = {TARNWICK_SCRIPT_OPEN, "var html = \"\";"};
constexpr std::string_view kAccumulateSingleOpening[] = {TARNWICK_SCRIPT_OPEN, "var html = '';"};
constexpr std::string_view kWriteVariableClosing[] = {"document.write(html);",
                                                      TARNWICK_SCRIPT_CLOSE};
// The backslash at the end of the first line continues the literal, so it starts with the
// page's first line.
constexpr std::string_view kTemplateOpening[] = {TARNWICK_SCRIPT_OPEN, "const html = `\\"};
constexpr std::string_view kTemplateClosing[] = {"`;", "document.write(html);",
                                                 TARNWICK_SCRIPT_CLOSE};
#undef TARNWICK_SCRIPT_OPEN
#undef TARNWICK_SCRIPT_CLOSE

constexpr std::string_view kAspOpening[] = {"<%"};
constexpr std::string_view kAspClosing[] = {"%>"};
constexpr std::string_view kPhpOpening[] = {"<?php"};
constexpr std::string_view kPhpClosing[] = {"?>"};

constexpr Escape kBackslashQuote[] = {{"\"", "\\\""}};
constexpr Escape kBackslashApostrophe[] = {{"'", "\\'"}};
constexpr Escape kDoubledQuote[] = {{"\"", "\"\""}};
// What would end a template literal or start a substitution in it.
constexpr Escape kTemplateTable[] = {{"`", "\\`"}, {"${", "\\${"}};

// A character the encodings write differently, rewritten as a code the language reads.
constexpr Escape CharacterCode(const EncodedChar& character, std::string_view code) {
    return {character.utf8, code, character.gb18030, character.windows1252};
}

// Exact mode: every literal reads back as its source line in the real interpreter, and no
// text inside a line can close the surrounding script element or server block.

// "</" covers "</script" in any case; "<!--" would switch the HTML parser into the state
// where a later "</script>" no longer ends the element; U+2028/U+2029 end lines in older
// engines.
#define TARNWICK_SCRIPT_EXACT(quote, escaped)                             \
    {"\\", "\\\\"}, {quote, escaped}, {"</", "<\\/"}, {"<!--", "<\\!--"}, \
        CharacterCode(kLineSeparator, "\\u2028"), CharacterCode(kParagraphSeparator, "\\u2029")
constexpr Escape kScriptExact[] = {TARNWICK_SCRIPT_EXACT("\"", "\\\"")};
constexpr Escape kScriptSingleExact[] = {TARNWICK_SCRIPT_EXACT("'", "\\'")};
#undef TARNWICK_SCRIPT_EXACT
constexpr Escape kTemplateExact[] = {
    {"\\", "\\\\"}, {"`", "\\`"}, {"${", "\\${"}, {"</", "<\\/"}, {"<!--", "<\\!--"},
};

// The server expands "<!--" include directives and ends the block at "%>" even inside a
// string, so both are cut in two by a concatenation.
constexpr Escape kAspExact[] = {
    {"\"", "\"\""},
    {"%>", "%\" & \">"},
    {"<!--", "<!-\" & \"-"},
};

constexpr Escape kPhpExact[] = {
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
};

// Doubling each backslash also keeps Java from reading "\u0022" as a quote before lexing;
// "%\>" is the container's own quoting of "%>" inside a scriptlet. The five characters that
// Windows-1252 leaves undefined go in as escapes, which give the same byte back read as
// ISO-8859-1 and keep the source readable by a Java that reads it as Windows-1252.
constexpr Escape kJspExact[] = {
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"%>", "%\\>"},
    {"\u0081", "\\u0081", "\x81\x30\x81\x31", "\x81"},
    {"\u008d", "\\u008d", "\x81\x30\x82\x33", "\x8d"},
    {"\u008f", "\\u008f", "\x81\x30\x82\x35", "\x8f"},
    {"\u0090", "\\u0090", "\x81\x30\x82\x36", "\x90"},
    {"\u009d", "\\u009d", "\x81\x30\x83\x39", "\x9d"},
};

constexpr Escape kPerlExact[] = {
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
    {"@", "\\@"},
};

// VB.NET also takes the curly and the full-width quotation marks as quotes, and NEL, U+2028
// and U+2029 as line ends; those go in as character codes.
constexpr Escape kVbNetExact[] = {
    {"\"", "\"\""},
    {"%>", "%\" & \">"},
    {"<!--", "<!-\" & \"-"},
    CharacterCode(kLeftDoubleQuote, "\" & ChrW(&H201C) & \""),
    CharacterCode(kRightDoubleQuote, "\" & ChrW(&H201D) & \""),
    CharacterCode(kFullWidthQuote, "\" & ChrW(&HFF02) & \""),
    CharacterCode(kNextLine, "\" & ChrW(&H85) & \""),
    CharacterCode(kLineSeparator, "\" & ChrW(&H2028) & \""),
    CharacterCode(kParagraphSeparator, "\" & ChrW(&H2029) & \""),
};

// A Java string constant holds at most 65,535 bytes of modified UTF-8; 16,000 source bytes
// stay below that whatever they hold.
constexpr std::size_t kJavaChunkBytes = 16000;

// A Java method holds at most 64 KB of code and a class 65,535 constants; an exact Jsp page
// is written as one small class per group of statements, each called in turn from the
// scriptlet. The directive drops the line breaks between the tags, which the container
// would otherwise print, and declares the script's encoding both ways, so the container reads
// its bytes as the page's characters and writes the same bytes back. `out` is taken as the
// java.io.Writer that every container's JspWriter is, javax or jakarta.
constexpr std::size_t kJavaGroupStatements = 2000;
constexpr std::string_view kJspExactOpening[] = {
    "<%@ page pageEncoding=\"{charset}\" contentType=\"text/html; charset={charset}\" "
    "trimDirectiveWhitespaces=\"true\" session=\"false\" %>",
    "<%!"};
// Java's windows-1252 has no character for the five bytes it leaves undefined; ISO-8859-1
// takes every byte as itself, and browsers read that label as Windows-1252.
constexpr Charsets kJspCharsets = {
    .utf8 = "UTF-8", .gb18030 = "GB18030", .windows1252 = "ISO-8859-1", .utf16 = "UTF-16"};
constexpr std::string_view kJspGroupCall = "TarnwickLines#.write(out);";
constexpr std::string_view kJspExactClosing[] = {"%>", "<%", kJspGroupCall, "%>"};
constexpr std::string_view kJspGroupOpening[] = {
    "static final class TarnwickLines# {",
    "static void write(java.io.Writer out) throws java.io.IOException {"};
constexpr std::string_view kJspGroupClosing[] = {"}", "}"};
// The lines earlier versions wrote in their place, still read as the frame.
constexpr std::string_view kJspFormerFrame[] = {
    "<%@ page trimDirectiveWhitespaces=\"true\" %>",
    "<%@ page pageEncoding=\"{charset}\" contentType=\"text/html; charset={charset}\" "
    "trimDirectiveWhitespaces=\"true\" %>",
    "static void write(javax.servlet.jsp.JspWriter out) throws java.io.IOException {"};

// A heredoc's body carries the page's own bytes. Both languages drop the line break before
// the end marker; Perl also drops a CR before each LF, so the body doubles it, and a page
// that does not end in LF ends in one dropped by chomp. A page that ends in CR keeps it where
// the script's line ends are CR LF, as the converter and the window's saves write them.
constexpr std::string_view kNowdocOpening[] = {"<?php", "echo <<<'HTML'"};
constexpr std::string_view kNowdocClosing[] = {"", "HTML;", "?>"};
constexpr std::string_view kPerlHeredocOpening[] = {"print <<'HTML';"};
constexpr std::string_view kPerlHeredocClosing[] = {"HTML"};
constexpr std::string_view kPerlChompOpening[] = {"chomp(my $html = <<'HTML');"};
constexpr std::string_view kPerlChompClosing[] = {"", "HTML", "print $html;"};

// Statement tails of the exact mode, by how the source line ended.
#define TARNWICK_TAILS(before, after)                                                      \
    {                                                                                      \
        .lf = before "\\n" after, .cr = before "\\r" after, .crLf = before "\\r\\n" after, \
        .none = before after                                                               \
    }

constexpr Dialect kWritelnTable = {.opening = kScriptOpening,
                                   .closing = kScriptClosing,
                                   .head = "document.writeln(\"",
                                   .escapes = kBackslashQuote,
                                   .tails = SameTails("\");"),
                                   .writesAfterLine = "\n"};

constexpr ScriptStyle kScriptStyles[] = {
    {.name = "writeln",
     .label = "document.writeln 逐行输出",
     .table = kWritelnTable,
     .exact = {.opening = kScriptOpening,
               .closing = kScriptClosing,
               .head = "document.write(\"",
               .escapes = kScriptExact,
               .tails = TARNWICK_TAILS("", "\");"),
               .writesAfterLine = "\n"}},
    {.name = "writeln-single",
     .label = "document.writeln 逐行输出（单引号）",
     .table = {.opening = kScriptOpening,
               .closing = kScriptClosing,
               .head = "document.writeln('",
               .escapes = kBackslashApostrophe,
               .tails = SameTails("');"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kScriptOpening,
               .closing = kScriptClosing,
               .head = "document.write('",
               .escapes = kScriptSingleExact,
               .tails = TARNWICK_TAILS("", "');"),
               .writesAfterLine = "\n"}},
    {.name = "concat",
     .label = "字符串变量，用 + 连接",
     .table = {.opening = kConcatOpening,
               .closing = kConcatClosing,
               .head = "    \"",
               .escapes = kBackslashQuote,
               .tails = SameTails("\\n\" +"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kConcatOpening,
               .closing = kConcatClosing,
               .head = "    \"",
               .escapes = kScriptExact,
               .tails = TARNWICK_TAILS("", "\" +"),
               .writesAfterLine = "\n"}},
    {.name = "concat-single",
     .label = "字符串变量，用 + 连接（单引号）",
     .table = {.opening = kConcatOpening,
               .closing = kConcatSingleClosing,
               .head = "    '",
               .escapes = kBackslashApostrophe,
               .tails = SameTails("\\n' +"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kConcatOpening,
               .closing = kConcatSingleClosing,
               .head = "    '",
               .escapes = kScriptSingleExact,
               .tails = TARNWICK_TAILS("", "' +"),
               .writesAfterLine = "\n"}},
    {.name = "accumulate",
     .label = "字符串变量，逐行 +=",
     .table = {.opening = kAccumulateOpening,
               .closing = kWriteVariableClosing,
               .head = "html += \"",
               .escapes = kBackslashQuote,
               .tails = SameTails("\\n\";"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kAccumulateOpening,
               .closing = kWriteVariableClosing,
               .head = "html += \"",
               .escapes = kScriptExact,
               .tails = TARNWICK_TAILS("", "\";"),
               .writesAfterLine = "\n"}},
    {.name = "accumulate-single",
     .label = "字符串变量，逐行 +=（单引号）",
     .table = {.opening = kAccumulateSingleOpening,
               .closing = kWriteVariableClosing,
               .head = "html += '",
               .escapes = kBackslashApostrophe,
               .tails = SameTails("\\n';"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kAccumulateSingleOpening,
               .closing = kWriteVariableClosing,
               .head = "html += '",
               .escapes = kScriptSingleExact,
               .tails = TARNWICK_TAILS("", "';"),
               .writesAfterLine = "\n"}},
    // The script's own line break ends each line; a CR before it stands as an escape, and a
    // backslash before it continues the literal without one.
    {.name = "template",
     .label = "模板字符串",
     .table = {.opening = kTemplateOpening,
               .closing = kTemplateClosing,
               .escapes = kTemplateTable,
               .tails = SameTails(""),
               .writesAfterLine = "\n"},
     .exact = {.opening = kTemplateOpening,
               .closing = kTemplateClosing,
               .escapes = kTemplateExact,
               .tails = {.lf = "", .cr = "\\r\\", .crLf = "\\r", .none = "\\"},
               .writesAfterLine = "\n"}},
};

constexpr ScriptStyle kAspStyles[] = {
    {.name = "write",
     .label = "Response.Write 逐行输出",
     .table = {.opening = kAspOpening,
               .closing = kAspClosing,
               .head = "Response.Write \"",
               .escapes = kDoubledQuote,
               .tails = SameTails("\"")},
     .exact = {.opening = kAspOpening,
               .closing = kAspClosing,
               .head = "Response.Write \"",
               .escapes = kAspExact,
               .tails = {.lf = "\" & vbLf", .cr = "\" & vbCr", .crLf = "\" & vbCrLf", .none = "\""},
               .writesAfterLine = "\n",
               .lastLineBare = true}},
};

constexpr Dialect kNowdoc = {.opening = kNowdocOpening,
                             .closing = kNowdocClosing,
                             .tails = {.lf = "\n", .cr = "\r", .crLf = "\r\n", .none = ""},
                             .writesAfterLine = "\n",
                             .ownLineEnds = true,
                             .marker = "HTML"};

constexpr ScriptStyle kPhpStyles[] = {
    {.name = "echo",
     .label = "echo 逐行输出",
     .table = {.opening = kPhpOpening,
               .closing = kPhpClosing,
               .head = "echo \"",
               .escapes = kBackslashQuote,
               .tails = SameTails("\\n\";"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kPhpOpening,
               .closing = kPhpClosing,
               .head = "echo \"",
               .escapes = kPhpExact,
               .tails = TARNWICK_TAILS("", "\";"),
               .writesAfterLine = "\n",
               .gb18030TrailBytes = "\\",
               .byteEscape = "\\x"}},
    {.name = "nowdoc", .label = "nowdoc（<<<'HTML'）", .table = kNowdoc, .exact = kNowdoc},
};

constexpr ScriptStyle kJspStyles[] = {
    {.name = "println",
     .label = "out.println 逐行输出",
     .table = {.opening = kAspOpening,
               .closing = kAspClosing,
               .head = "out.println(\"",
               .escapes = kBackslashQuote,
               .tails = SameTails("\");"),
               .writesAfterLine = "\n"},
     .exact = {.opening = kJspExactOpening,
               .closing = kJspExactClosing,
               .head = "out.write(\"",
               .escapes = kJspExact,
               .tails = TARNWICK_TAILS("", "\");"),
               .writesAfterLine = "\n",
               .chunkBytes = kJavaChunkBytes,
               .chunkHead = "out.write(\"",
               .chunkTail = "\");",
               .groupStatements = kJavaGroupStatements,
               .groupOpening = kJspGroupOpening,
               .groupClosing = kJspGroupClosing,
               .groupCall = kJspGroupCall,
               .formerFrame = kJspFormerFrame,
               .trimsBlankText = true,
               .charsets = kJspCharsets}},
};

constexpr Dialect kPerlHeredoc = {.opening = kPerlHeredocOpening,
                                  .closing = kPerlHeredocClosing,
                                  .tails = {.lf = "\n", .cr = "\r", .crLf = "\r\r\n", .none = ""},
                                  .writesAfterLine = "\n",
                                  .ownLineEnds = true,
                                  .marker = "HTML",
                                  .openingUnterminated = kPerlChompOpening,
                                  .closingUnterminated = kPerlChompClosing};

constexpr ScriptStyle kPerlStyles[] = {
    {.name = "print",
     .label = "print 逐行输出",
     .table = {.head = "print \"",
               .escapes = kBackslashQuote,
               .tails = SameTails("\\n\";"),
               .writesAfterLine = "\n"},
     .exact = {.head = "print \"",
               .escapes = kPerlExact,
               .tails = TARNWICK_TAILS("", "\";"),
               .writesAfterLine = "\n",
               .gb18030TrailBytes = "\\@",
               .byteEscape = "\\x"}},
    {.name = "heredoc",
     .label = "heredoc（<<'HTML'）",
     .table = kPerlHeredoc,
     .exact = kPerlHeredoc},
};

constexpr ScriptStyle kVbNetStyles[] = {
    {.name = "write",
     .label = "Response.Write 逐行输出",
     .table = {.opening = kAspOpening,
               .closing = kAspClosing,
               .head = "Response.Write (\"",
               .escapes = kDoubledQuote,
               .tails = SameTails("\");")},
     .exact =
         {.opening = kAspOpening,
          .closing = kAspClosing,
          .head = "Response.Write (\"",
          .escapes = kVbNetExact,
          .tails = {.lf = "\" & vbLf)", .cr = "\" & vbCr)", .crLf = "\" & vbCrLf)", .none = "\")"},
          .writesAfterLine = "\n",
          .lastLineBare = true}},
};
#undef TARNWICK_TAILS

constexpr std::string_view kScriptAliases[] = {"js"};
constexpr std::string_view kVbNetAliases[] = {"vb.net"};

constexpr ScriptForm kForms[] = {
    {.name = "JavaScript",
     .plainName = "javascript",
     .aliases = kScriptAliases,
     .styles = kScriptStyles},
    {.name = "Asp", .plainName = "asp", .styles = kAspStyles},
    {.name = "Php", .plainName = "php", .styles = kPhpStyles},
    {.name = "Jsp", .plainName = "jsp", .styles = kJspStyles},
    {.name = "Perl", .plainName = "perl", .styles = kPerlStyles},
    {.name = "vb.net", .plainName = "vbnet", .aliases = kVbNetAliases, .styles = kVbNetStyles},
};
static_assert(std::size(kForms) == kFormCount, "the window has one option per form");

}  // namespace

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

std::span<const ScriptForm> ScriptForms() {
    return kForms;
}

const ScriptForm* FormNamed(std::string_view name) {
    for (const ScriptForm& form : kForms) {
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
    return kind >= 1 && kind <= kFormCount ? kForms[kind - 1] : kForms[0];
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
    for (const ScriptForm& form : kForms) {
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
