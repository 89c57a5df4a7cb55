#include "conversion/literal_rules.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tarnwick {
namespace {

// JavaScript, as node and the browsers read a classic (not strict) script.
constexpr std::array<Printer, 2> kScriptPrinters{{
    {.name = "document.writeln",
     .writesAfter = "\n",
     .needsParentheses = true,
     .takesList = true,
     .takesNoArguments = true},
    {.name = "document.write",
     .writesAfter = "",
     .needsParentheses = true,
     .takesList = true,
     .takesNoArguments = true},
}};
constexpr std::string_view kScriptSimple = "b\bf\fn\nr\rt\tv\v";
constexpr QuoteRules kScriptString(char quote) {
    return {.quote = quote,
            .backslash = true,
            .simpleEscapes = kScriptSimple,
            .unknown = UnknownEscape::Dropped,
            .hex = HexEscape::TwoDigits,
            .octal = OctalEscape::UpToByte,
            .unicodeFour = true,
            .unicodeBraced = true,
            .backslashJoinsLines = true};
}
// A template literal has no octal escapes but \0.
constexpr std::array<QuoteRules, 3> kScriptQuotes{{
    kScriptString('"'),
    kScriptString('\''),
    {.quote = '`',
     .backslash = true,
     .simpleEscapes = std::string_view("b\bf\fn\nr\rt\tv\v0\0", 14),
     .refusedEscapes = "123456789",
     .unknown = UnknownEscape::Dropped,
     .hex = HexEscape::TwoDigits,
     .unicodeFour = true,
     .unicodeBraced = true,
     .interpolation = Interpolation::Template,
     .multiline = true,
     .normalisesLineEnds = true,
     .backslashJoinsLines = true,
     .zeroBeforeDigitRefused = true},
}};
// "<!--" anywhere and "-->" at the start of a line are comments in a classic script.
constexpr std::array<std::string_view, 2> kScriptComments{"//", "<!--"};
constexpr std::array<std::string_view, 3> kScriptDeclarations{"var", "let", "const"};
constexpr std::array<std::string_view, 2> kScriptSingleDeclarations{"let", "const"};
constexpr std::array<std::string_view, 1> kScriptConstants{"const"};
constexpr std::array<std::string_view, 1> kScriptOutside{"</script"};
constexpr std::array<EncodedChar, 2> kScriptLineEnds{kLineSeparator, kParagraphSeparator};

// VBScript in Asp and VB.NET: "" is a quote, names are not case-sensitive.
constexpr std::array<Printer, 1> kAspPrinters{{
    {.name = "Response.Write", .recognition = Recognition::WithoutParenthesis},
}};
constexpr std::array<Printer, 1> kVbNetPrinters{{
    {.name = "Response.Write",
     .needsParentheses = true,
     .recognition = Recognition::WithParenthesis},
}};
constexpr std::array<QuoteRules, 1> kVbQuotes{{{.quote = '"', .doubledQuote = true}}};
constexpr std::array<NamedText, 6> kVbConstants{{
    {"vbCrLf", "\r\n"},
    {"vbNewLine", "\r\n"},
    {"vbCr", "\r"},
    {"vbLf", "\n"},
    {"vbTab", "\t"},
    {"vbNullString", ""},
}};
constexpr std::array<std::string_view, 2> kVbComments{"'", "rem"};
// The server ends the block at "%>" and replaces include directives before the script runs.
constexpr std::array<std::string_view, 3> kAspOutside{"%>", "<!--#", "<!-- #"};
// ASP.NET's data binding, HTML-encoded output and expression builders run code.
constexpr std::array<TextMarker, 8> kAspMarkers{{
    {.open = "<%=", .action = TextAction::Echo},
    {.open = "<%@", .action = TextAction::Directive, .close = "%>"},
    {.open = "<%#", .action = TextAction::Refuse, .kept = true},
    {.open = "<%:", .action = TextAction::Refuse, .kept = true},
    {.open = "<%$", .action = TextAction::Refuse, .kept = true},
    {.open = "<%", .action = TextAction::Code},
    {.open = "<!--#", .action = TextAction::Refuse, .kept = true},
    {.open = "<!-- #", .action = TextAction::Refuse, .kept = true},
}};
// VB.NET also takes these as quotes and line ends.
constexpr std::array<EncodedChar, 6> kVbNetQuotesAndLineEnds{
    kLeftDoubleQuote, kRightDoubleQuote, kFullWidthQuote,
    kNextLine,        kLineSeparator,    kParagraphSeparator,
};

// Classic Asp's directive holds attributes only; another language than VBScript, or an
// include, is read by no rule here.
constexpr std::array<std::string_view, 1> kVbScript{"VBScript"};
constexpr std::array<DirectiveAttribute, 5> kAspDirectiveAttributes{{
    {.name = "Language", .values = kVbScript},
    {.name = "CodePage"},
    {.name = "LCID"},
    {.name = "EnableSessionState"},
    {.name = "Transaction"},
}};
constexpr std::array<DirectiveRule, 1> kAspDirectives{{{"", kAspDirectiveAttributes}}};
// An ASP.NET page in VB without code behind it; Inherits, CodeFile, Src, Trace and the other
// directives (Control, WebHandler, Import, Register...) run or print more than the page.
constexpr std::array<std::string_view, 2> kVb{"VB", "VisualBasic"};
constexpr std::array<DirectiveAttribute, 8> kPageDirectiveAttributes{{
    {.name = "Language", .values = kVb},
    {.name = "Debug"},
    {.name = "Explicit"},
    {.name = "Strict"},
    {.name = "AutoEventWireup"},
    {.name = "EnableViewState"},
    {.name = "EnableSessionState"},
    {.name = "ContentType"},
}};
constexpr std::array<DirectiveRule, 1> kVbNetDirectives{{{"Page", kPageDirectiveAttributes}}};

constexpr LiteralRules VbRules(std::string_view form, std::span<const Printer> printers,
                               std::span<const DirectiveRule> directives,
                               std::span<const EncodedChar> endsLiteral = {},
                               bool byteOrderMarkIsText = true) {
    return {.form = form,
            .printers = printers,
            .quotes = kVbQuotes,
            .concatenation = "&+",
            .constants = kVbConstants,
            .printersIgnoreCase = true,
            .constantsIgnoreCase = true,
            .characterCodes = true,
            .codePoints = true,
            .statementSeparator = ':',
            .lineComments = kVbComments,
            .blockOpen = "<%",
            .blockClose = "%>",
            .outsideLiterals = kAspOutside,
            .endsLiteral = endsLiteral,
            .textMarkers = kAspMarkers,
            .byteOrderMarkIsText = byteOrderMarkIsText,
            .lineEndEndsStatements = true,
            .directives = directives,
            .directivesIgnoreCase = true,
            .serverElementsRefused = true,
            .callsWithoutParentheses = true};
}

// Php reads its source as bytes; only double quotes know escapes and variables.
constexpr std::array<Printer, 2> kPhpPrinters{{
    {.name = "echo", .takesList = true},
    {.name = "print", .recognition = Recognition::Never},
}};
constexpr std::array<QuoteRules, 2> kPhpQuotes{{
    {.quote = '"',
     .backslash = true,
     .simpleEscapes = "n\nt\tr\rv\ve\x1b"
                      "f\f\\\\$$\"\"",
     .unknown = UnknownEscape::Kept,
     .hex = HexEscape::UpToTwo,
     .octal = OctalEscape::Greedy,
     .unicodeBraced = true,
     .interpolation = Interpolation::Php,
     .multiline = true},
    {.quote = '\'', .backslash = true, .simpleEscapes = "\\\\''", .multiline = true},
}};
// A nowdoc is raw; a heredoc has the double quote's escapes but \" keeps its backslash.
constexpr std::array<QuoteRules, 2> kPhpHeredocs{{
    {.quote = 0, .multiline = true},
    {.quote = 0,
     .backslash = true,
     .simpleEscapes = "n\nt\tr\rv\ve\x1b"
                      "f\f\\\\$$",
     .unknown = UnknownEscape::Kept,
     .hex = HexEscape::UpToTwo,
     .octal = OctalEscape::Greedy,
     .unicodeBraced = true,
     .interpolation = Interpolation::Php,
     .multiline = true},
}};
// php -n opens code at a short tag too (short_open_tag is on by default).
constexpr std::array<TextMarker, 4> kPhpMarkers{{
    {.open = "<?php", .action = TextAction::Code, .blankAfter = true},
    {.open = "<?=", .action = TextAction::Echo},
    {.open = "<?", .action = TextAction::Code, .blankAfter = true},
    {.open = "<?", .action = TextAction::Refuse},  // a short tag, or text Php cannot parse
}};
// PHP_EOL depends on the platform PHP runs on; here it is read as LF, its value on Unix-like
// systems.
constexpr std::array<NamedText, 1> kPhpConstants{{{"PHP_EOL", "\n"}}};
// Since PHP 8 "#[" opens an attribute instead of a comment, which is why the Php row also sets
// hashBracketRefused.
constexpr std::array<std::string_view, 2> kPhpComments{"//", "#"};

// Java after the container: "%\>" is the container's own quoting of "%>".
constexpr std::array<Printer, 3> kJspPrinters{{
    {.name = "out.println",
     .writesAfter = "\n",
     .needsParentheses = true,
     .takesNoArguments = true},
    {.name = "out.print", .needsParentheses = true},
    {.name = "out.write",
     .needsParentheses = true,
     .recognition = Recognition::Never,
     .numbersAreCodes = true},
}};
constexpr std::array<QuoteRules, 1> kJavaQuotes{{
    {.quote = '"',
     .backslash = true,
     .simpleEscapes = "b\bt\tn\nf\fr\rs \"\"''\\\\",
     .unknown = UnknownEscape::Refused,
     .octal = OctalEscape::UpToByte},
}};
constexpr std::array<std::string_view, 1> kJavaComments{"//"};
constexpr std::array<std::string_view, 1> kJspOutside{"%>"};
// Expression language and actions run; "<\%" is the container's quoting of "<%".
constexpr std::array<TextMarker, 11> kJspMarkers{{
    {.open = "<%--", .action = TextAction::Skip, .close = "--%>"},
    {.open = "<%=", .action = TextAction::Echo},
    {.open = "<%@", .action = TextAction::Directive, .close = "%>"},
    {.open = "<%!", .action = TextAction::Refuse, .close = "%>", .kept = true},
    {.open = "<%", .action = TextAction::Code},
    {.open = "<jsp:", .action = TextAction::Refuse, .kept = true},
    {.open = "${", .action = TextAction::Refuse, .kept = true},
    {.open = "#{", .action = TextAction::Refuse, .kept = true},
    {.open = "\\$", .action = TextAction::Refuse, .kept = true},
    {.open = "\\#", .action = TextAction::Refuse, .kept = true},
    {.open = "<\\%", .action = TextAction::Writes, .writes = "<%"},
}};
constexpr std::array<std::string_view, 1> kJavaDeclarations{"String"};
// The page directive's attributes that leave the text as it stands; taglib, include, tag and
// extends bring in code the reverse does not read.
constexpr std::array<std::string_view, 1> kJava{"java"};
constexpr std::array<std::string_view, 2> kTrueOrFalse{"true", "false"};
constexpr std::array<DirectiveAttribute, 15> kJspPageAttributes{{
    {.name = "language", .values = kJava},
    {.name = "contentType"},
    {.name = "pageEncoding"},
    {.name = "import"},
    {.name = "session"},
    {.name = "buffer"},
    {.name = "autoFlush"},
    {.name = "isThreadSafe"},
    {.name = "info"},
    {.name = "errorPage"},
    {.name = "isErrorPage"},
    {.name = "isELIgnored"},
    {.name = "deferredSyntaxAllowedAsLiteral"},
    {.name = "errorOnUndeclaredNamespace"},
    {.name = "trimDirectiveWhitespaces", .values = kTrueOrFalse, .trimsBlankTextWhen = "true"},
}};
constexpr std::array<DirectiveRule, 1> kJspDirectives{{{"page", kJspPageAttributes}}};

// Perl without "use utf8": bytes; an escape above \xff would make the whole string UTF-8.
constexpr std::array<Printer, 1> kPerlPrinters{{{.name = "print", .takesList = true}}};
constexpr std::array<QuoteRules, 2> kPerlQuotes{{
    {.quote = '"',
     .backslash = true,
     .simpleEscapes = "n\nt\tr\rf\fb\ba\ae\x1b",
     .refusedEscapes = "lLuUQEFNco",
     .unknown = UnknownEscape::Dropped,
     .hex = HexEscape::UpToTwoOrBraced,
     .octal = OctalEscape::Greedy,
     .interpolation = Interpolation::Perl,
     .multiline = true},
    {.quote = '\'', .backslash = true, .simpleEscapes = "\\\\''", .multiline = true},
}};
// <<'END' is raw, backslashes included; <<"END" and <<END are double-quoted.
constexpr std::array<QuoteRules, 2> kPerlHeredocs{{
    {.quote = 0, .multiline = true},
    {.quote = 0,
     .backslash = true,
     .simpleEscapes = "n\nt\tr\rf\fb\ba\ae\x1b",
     .refusedEscapes = "lLuUQEFNco",
     .unknown = UnknownEscape::Dropped,
     .hex = HexEscape::UpToTwoOrBraced,
     .octal = OctalEscape::Greedy,
     .interpolation = Interpolation::Perl,
     .multiline = true},
}};
constexpr std::array<std::string_view, 2> kPerlDeclarations{"my", "our"};
constexpr std::array<std::string_view, 1> kPerlComments{"#"};
// These change how Perl checks the script and print nothing, so passing over them leaves the
// output the same.
constexpr std::array<std::string_view, 2> kPerlPragmas{"use strict", "use warnings"};

const std::array<LiteralRules, kFormCount> kRules{{
    {.form = "JavaScript",
     .printers = kScriptPrinters,
     .quotes = kScriptQuotes,
     .concatenation = "+",
     .codePoints = true,
     .lineComments = kScriptComments,
     .blockComments = true,
     .scriptElement = true,
     .outsideLiterals = kScriptOutside,
     .lineContinuations = kScriptLineEnds,
     .lineEndSeparates = true,
     .htmlCloseComment = true,
     .declarations = kScriptDeclarations,
     .appendOperator = "+=",
     .singleDeclarations = kScriptSingleDeclarations,
     .constantDeclarations = kScriptConstants},
    VbRules("Asp", kAspPrinters, kAspDirectives),
    {.form = "Php",
     .printers = kPhpPrinters,
     .quotes = kPhpQuotes,
     .concatenation = ".",
     .constants = kPhpConstants,
     .printersIgnoreCase = true,
     .semicolonRequired = true,
     .lineComments = kPhpComments,
     .blockComments = true,
     .blockOpen = "<?php",
     .blockClose = "?>",
     .textMarkers = kPhpMarkers,
     .closeTakesLineEnd = true,
     .byteOrderMarkIsText = true,
     .hashBracketRefused = true,
     .heredoc = Heredoc::Php,
     .heredocQuotes = kPhpHeredocs,
     .sigil = '$',
     .appendOperator = ".=",
     .blanks = " \t"},
    {.form = "Jsp",
     .printers = kJspPrinters,
     .quotes = kJavaQuotes,
     .concatenation = "+",
     .codePoints = true,
     .semicolonRequired = true,
     .lineComments = kJavaComments,
     .blockComments = true,
     .blockOpen = "<%",
     .blockClose = "%>",
     .outsideLiterals = kJspOutside,
     .javaSource = true,
     .textMarkers = kJspMarkers,
     .declarations = kJavaDeclarations,
     .appendOperator = "+=",
     .blanks = " \t\f",
     .directives = kJspDirectives,
     .singleDeclarations = kJavaDeclarations,
     .declarationRequired = true},
    {.form = "Perl",
     .printers = kPerlPrinters,
     .quotes = kPerlQuotes,
     .concatenation = ".",
     .semicolonRequired = true,
     .lineComments = kPerlComments,
     .ignoredStatements = kPerlPragmas,
     .carriageReturnEndsLines = false,
     .heredoc = Heredoc::Perl,
     .heredocQuotes = kPerlHeredocs,
     .declarations = kPerlDeclarations,
     .sigil = '$',
     .appendOperator = ".=",
     .perlFile = true,
     .crLfReadAsLf = true,
     .quoteLikeOperators = true},
    VbRules("vb.net", kVbNetPrinters, kVbNetDirectives, kVbNetQuotesAndLineEnds, false),
}};

}  // namespace

// The name must match exactly, case included: "vb.net" is found, "VB.NET" is not. The reference
// points into kRules and stays valid until the program ends, so callers may keep it.
const LiteralRules& LiteralRulesFor(const ScriptForm& form) {
    for (const LiteralRules& rules : kRules) {
        if (rules.form == form.name) {
            return rules;
        }
    }
    // A form added to the table without its rules: another form's would read its scripts wrong.
    throw std::logic_error("no literal rules for the form " + std::string(form.name));
}

}  // namespace tarnwick
