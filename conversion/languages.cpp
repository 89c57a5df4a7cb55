// The six forms, each one record: its writer rows for every style, the rules the reverse reads
// its scripts by, and what tells one of its scripts. A seventh form is one more section here and
// one more row in the table at the end.
#include <algorithm>
#include <array>

#include "conversion/ascii.h"
#include "conversion/codec.h"
#include "conversion/script_encoding.h"
#include "conversion/script_forms.h"

namespace tarnwick {
namespace {

// ---- What several forms share

constexpr std::string_view kAspOpening[] = {"<%"};
constexpr std::string_view kAspClosing[] = {"%>"};
constexpr Sign kServerCodeTags[] = {{.text = "<%"}};

constexpr Escape kBackslashQuote[] = {{"\"", "\\\""}};
constexpr Escape kDoubledQuote[] = {{"\"", "\"\""}};

// A character the encodings write differently, rewritten as a code the language reads.
constexpr Escape CharacterCode(const EncodedChar& character, std::string_view code) {
    return {character.utf8, code, character.gb18030, character.windows1252};
}

// Exact mode: every literal reads back as its source line in the real interpreter, and no
// text inside a line can close the surrounding script element or server block.

// Statement tails of the exact mode, by how the source line ended.
#define TARNWICK_TAILS(before, after)                                                      \
    {                                                                                      \
        .lf = before "\\n" after, .cr = before "\\r" after, .crLf = before "\\r\\n" after, \
        .none = before after                                                               \
    }

// ---- JavaScript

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

constexpr Escape kBackslashApostrophe[] = {{"'", "\\'"}};
// What would end a template literal or start a substitution in it.
constexpr Escape kTemplateTable[] = {{"`", "\\`"}, {"${", "\\${"}};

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

// JavaScript, as node and the browsers read a classic (not strict) script.
constexpr std::array<Printer, 2> kScriptPrinters{{
    {.name = "document.writeln",
     .writesAfter = "\n",
     .needsParentheses = true,
     .takesList = true,
     .takesTrailingComma = true,  // since ES2017
     .takesNoArguments = true},
    {.name = "document.write",
     .writesAfter = "",
     .needsParentheses = true,
     .takesList = true,
     .takesTrailingComma = true,  // since ES2017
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
constexpr QuoteRules kScriptTemplate{.quote = '`',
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
                                     .zeroBeforeDigitRefused = true};
// Strict code has no octal escapes in its strings either, nor \8 and \9.
constexpr QuoteRules kStrictScriptString(char quote) {
    QuoteRules rules = kScriptString(quote);
    rules.simpleEscapes = std::string_view("b\bf\fn\nr\rt\tv\v0\0", 14);
    rules.refusedEscapes = "123456789";
    rules.octal = OctalEscape::None;
    rules.zeroBeforeDigitRefused = true;
    return rules;
}
constexpr std::array<QuoteRules, 3> kStrictScriptQuotes{
    {kStrictScriptString('"'), kStrictScriptString('\''), kScriptTemplate}};
constexpr std::array<std::string_view, 2> kScriptStrictDirectives{"'use strict'", "\"use strict\""};
constexpr std::array<std::string_view, 11> kScriptStrictReserved{
    "implements", "interface", "let",   "package", "private",  "protected",
    "public",     "static",    "yield", "eval",    "arguments"};
constexpr std::array<QuoteRules, 3> kScriptQuotes{{
    kScriptString('"'),
    kScriptString('\''),
    kScriptTemplate,
}};
// "<!--" anywhere and "-->" at the start of a line are comments in a classic script.
constexpr std::array<std::string_view, 2> kScriptComments{"//", "<!--"};
constexpr std::array<std::string_view, 3> kScriptDeclarations{"var", "let", "const"};
constexpr std::array<std::string_view, 2> kScriptSingleDeclarations{"let", "const"};
constexpr std::array<std::string_view, 1> kScriptConstants{"const"};
constexpr std::array<std::string_view, 1> kScriptOutside{"</script"};
constexpr std::array<EncodedChar, 2> kScriptLineEnds{kLineSeparator, kParagraphSeparator};

// The global object's own names that a top-level declaration does not take over: for var and
// a bare assignment, those whose property is not writable or has a setter (the value read back
// is not the string assigned, or the page navigates away); for let and const, those that are
// not configurable, a SyntaxError. Made with Chromium 156 headless (--dump-dom): for every name
// on the window's prototype chain, each of the four declarations of "zq<b>" ran in a fresh
// same-origin iframe, and the name is listed where String(name) then differed or an error was
// reported. node's global object has only Infinity, NaN and undefined of these.
constexpr std::array<std::string_view, 157> kBrowserAssignedNames{
    "Infinity",
    "NaN",
    "PERSISTENT",
    "TEMPORARY",
    "__proto__",
    "caches",
    "closed",
    "cookieStore",
    "crashReport",
    "credentialless",
    "crossOriginIsolated",
    "crypto",
    "customElements",
    "document",
    "documentPictureInPicture",
    "fence",
    "frameElement",
    "history",
    "indexedDB",
    "isSecureContext",
    "launchQueue",
    "localStorage",
    "location",
    "navigator",
    "onabort",
    "onafterprint",
    "onanimationcancel",
    "onanimationend",
    "onanimationiteration",
    "onanimationstart",
    "onappinstalled",
    "onauxclick",
    "onbeforeinput",
    "onbeforeinstallprompt",
    "onbeforematch",
    "onbeforeprint",
    "onbeforetoggle",
    "onbeforeunload",
    "onbeforexrselect",
    "onblur",
    "oncancel",
    "oncanplay",
    "oncanplaythrough",
    "onchange",
    "onclick",
    "onclose",
    "oncommand",
    "oncontentvisibilityautostatechange",
    "oncontextlost",
    "oncontextmenu",
    "oncontextrestored",
    "oncuechange",
    "ondblclick",
    "ondevicemotion",
    "ondeviceorientation",
    "ondeviceorientationabsolute",
    "ondrag",
    "ondragend",
    "ondragenter",
    "ondragleave",
    "ondragover",
    "ondragstart",
    "ondrop",
    "ondurationchange",
    "onemptied",
    "onended",
    "onerror",
    "onfocus",
    "onformdata",
    "ongamepadconnected",
    "ongamepaddisconnected",
    "ongotpointercapture",
    "onhashchange",
    "oninput",
    "oninvalid",
    "onkeydown",
    "onkeypress",
    "onkeyup",
    "onlanguagechange",
    "onload",
    "onloadeddata",
    "onloadedmetadata",
    "onloadstart",
    "onlostpointercapture",
    "onmessage",
    "onmessageerror",
    "onmousedown",
    "onmouseenter",
    "onmouseleave",
    "onmousemove",
    "onmouseout",
    "onmouseover",
    "onmouseup",
    "onmousewheel",
    "onoffline",
    "ononline",
    "onpagehide",
    "onpagereveal",
    "onpageshow",
    "onpageswap",
    "onpause",
    "onplay",
    "onplaying",
    "onpointercancel",
    "onpointerdown",
    "onpointerenter",
    "onpointerleave",
    "onpointermove",
    "onpointerout",
    "onpointerover",
    "onpointerrawupdate",
    "onpointerup",
    "onpopstate",
    "onprogress",
    "onratechange",
    "onrejectionhandled",
    "onreset",
    "onresize",
    "onscroll",
    "onscrollend",
    "onscrollsnapchange",
    "onscrollsnapchanging",
    "onsearch",
    "onsecuritypolicyviolation",
    "onseeked",
    "onseeking",
    "onselect",
    "onselectionchange",
    "onselectstart",
    "onslotchange",
    "onstalled",
    "onstorage",
    "onsubmit",
    "onsuspend",
    "ontimeupdate",
    "ontoggle",
    "ontransitioncancel",
    "ontransitionend",
    "ontransitionrun",
    "ontransitionstart",
    "onunhandledrejection",
    "onunload",
    "onvolumechange",
    "onwaiting",
    "onwebkitanimationend",
    "onwebkitanimationiteration",
    "onwebkitanimationstart",
    "onwebkittransitionend",
    "onwheel",
    "originAgentCluster",
    "sessionStorage",
    "speechSynthesis",
    "styleMedia",
    "top",
    "trustedTypes",
    "undefined",
    "window"};
constexpr std::array<std::string_view, 7> kBrowserLexicalNames{
    "Infinity", "NaN", "document", "location", "top", "undefined", "window"};
constexpr std::array<std::string_view, 2> kScriptAssigning{"", "var"};
constexpr std::array<std::string_view, 2> kScriptLexical{"let", "const"};
constexpr std::array<ReservedNames, 2> kScriptReserved{{
    {.declarations = kScriptAssigning, .names = kBrowserAssignedNames},
    {.declarations = kScriptLexical, .names = kBrowserLexicalNames, .refusedAsError = true},
}};
constexpr std::string_view kScriptAliases[] = {"js"};
constexpr std::string_view kScriptEndings[] = {".js"};
constexpr std::string_view kNode[] = {"node"};
constexpr Sign kScriptFirstStatements[] = {
    {.text = "<script", .ignoreCase = true, .tagLacks = "runat"},
    {.text = "document."},
};
constexpr Sign kScriptAnywhere[] = {{.text = "document.write"}};

constexpr ScriptForm kJavaScript = {
    .name = "JavaScript",
    .plainName = "javascript",
    .aliases = kScriptAliases,
    .styles = kScriptStyles,
    .reading = {.printers = kScriptPrinters,
                .quotes = kScriptQuotes,
                .concatenation = "+",
                .codePoints = true,
                .lineComments = kScriptComments,
                .blockComments = true,
                .scriptElement = true,
                .runsInBrowser = true,
                .outsideLiterals = kScriptOutside,
                .lineContinuations = kScriptLineEnds,
                .lineEndSeparates = true,
                .htmlCloseComment = true,
                .declarations = kScriptDeclarations,
                .appendOperator = "+=",
                .shebang = Shebang::Skipped,
                .singleDeclarations = kScriptSingleDeclarations,
                .constantDeclarations = kScriptConstants,
                .reservedNames = kScriptReserved,
                .invokedFunctions = true,
                .strictDirectives = kScriptStrictDirectives,
                .strictQuotes = kStrictScriptQuotes,
                .strictReserved = kScriptStrictReserved,
                // Above 2^53 a number is printed as the nearest double.
                .largestPrintedInteger = "9007199254740991",
                .joinAddsNumbers = true},
    .signs = {.fileEndings = kScriptEndings,
              .interpreters = kNode,
              .firstStatement = kScriptFirstStatements,
              .anywhere = kScriptAnywhere},
};

// ---- VBScript and VB.NET, the language of Asp and vb.net

// VBScript in Asp and VB.NET alike: "" is a quote, names are not case-sensitive.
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

// A default member runs wherever its object's value is printed; an included file may declare
// anything. Components from outside the script are taken to print nothing when read.
constexpr std::string_view kVbAnyValueWith[] = {"#include", "default property", "default function",
                                                "default sub"};
constexpr std::string_view kVbWordsRun[] = {"new"};
constexpr std::string_view kVbDeclaredBy[] = {"function", "property"};
constexpr std::string_view kVbAccessors[] = {"get", "let", "set"};

// VBScript has no semicolon: one ends nothing, and the page does not compile. The vb.net form's
// own default lines end in one, and it reads them back.
constexpr LiteralRules VbRules(std::span<const Printer> printers,
                               std::span<const DirectiveRule> directives, bool semicolonEnds) {
    return {.printers = printers,
            .quotes = kVbQuotes,
            .concatenation = "&+",
            .constants = kVbConstants,
            .printersIgnoreCase = true,
            .constantsIgnoreCase = true,
            .characterCodes = true,
            .codePoints = true,
            .statementSeparator = ':',
            .semicolonEnds = semicolonEnds,
            .lineComments = kVbComments,
            .blockOpen = "<%",
            .blockClose = "%>",
            .outsideLiterals = kAspOutside,
            .textMarkers = kAspMarkers,
            .byteOrderMarkIsText = true,
            .lineEndEndsStatements = true,
            .underscoreJoinsLines = true,
            .directives = directives,
            .directivesIgnoreCase = true,
            .serverElementsRefused = true,
            .implicitCode = {.anyValueWith = kVbAnyValueWith,
                             .wordsRun = kVbWordsRun,
                             .declaredBy = kVbDeclaredBy,
                             .accessors = kVbAccessors}};
}

// ---- Asp

constexpr std::array<Printer, 1> kAspPrinters{{
    {.name = "Response.Write"},
}};
// Classic Asp's directive holds attributes only; another language than VBScript, or an
// include, is read by no rule here.
constexpr std::array<std::string_view, 1> kVbScript{"VBScript"};
constexpr std::array<DirectiveAttribute, 5> kAspDirectiveAttributes{{
    {.name = "Language", .values = kVbScript},
    {.name = "CodePage", .charset = CharsetValue::CodePage},
    {.name = "LCID"},
    {.name = "EnableSessionState"},
    {.name = "Transaction"},
}};
constexpr std::array<DirectiveRule, 1> kAspDirectives{{{"", kAspDirectiveAttributes}}};

// The server expands "<!--" include directives and ends the block at "%>" even inside a
// string, so both are cut in two by a concatenation.
constexpr Escape kAspExact[] = {
    {"\"", "\"\""},
    {"%>", "%\" & \">"},
    {"<!--", "<!-\" & \"-"},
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

// A script element the server runs holds VBScript, not the browser's JavaScript.
constexpr Sign kAspFirstStatements[] = {
    {.text = "<script", .ignoreCase = true, .tagHolds = "runat"}};

// It prints nothing; after it, a name used undeclared is an error, and no variable is read
// here anyway.
constexpr std::array<std::string_view, 1> kAspOpeningStatements{"Option Explicit"};

// IIS fails a page whose @ command is not first (ASP 0140) or comes again (ASP 0141).
constexpr LiteralRules AspRules() {
    LiteralRules rules = VbRules(kAspPrinters, kAspDirectives, false);
    rules.directiveOnlyFirst = true;
    rules.openingStatements = kAspOpeningStatements;
    return rules;
}

constexpr std::string_view kAspEndings[] = {".asp"};
constexpr ScriptForm kAsp = {
    .name = "Asp",
    .plainName = "asp",
    .styles = kAspStyles,
    .reading = AspRules(),
    .signs = {.fileEndings = kAspEndings,
              .firstStatement = kAspFirstStatements,
              .opensCode = kServerCodeTags},
};

// ---- Php

constexpr std::string_view kPhpOpening[] = {"<?php"};
constexpr std::string_view kPhpClosing[] = {"?>"};

constexpr Escape kPhpExact[] = {
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
};

// A heredoc (Php's nowdoc, Perl's heredoc)'s body carries the page's own bytes. Both languages drop
// the line break before the end marker; Perl also drops a CR before each LF, so the body doubles
// it, and a page that does not end in LF ends in one dropped by chomp. A page that ends in CR keeps
// it where the script's line ends are CR LF, as the converter and the window's saves write them.
constexpr std::string_view kNowdocOpening[] = {"<?php", "echo <<<'HTML'"};
constexpr std::string_view kNowdocClosing[] = {"", "HTML;", "?>"};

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

// Php reads its source as bytes; only double quotes know escapes and variables.
constexpr std::array<Printer, 2> kPhpPrinters{{
    {.name = "echo", .takesList = true},
    {.name = "print"},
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
constexpr std::array<QuoteRules, 2> kPhpHeredocQuotes{{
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
// The body starts after the marker's line and loses the end line's indentation; the line end
// before the end line is not text.
constexpr HeredocRules kPhpHeredocRules{.opener = "<<<",
                                        .quotes = kPhpHeredocQuotes,
                                        .alwaysIndented = true,
                                        .indentationOfOneKind = true,
                                        .blanksBeforeMarker = true,
                                        .markerIsLabel = true,
                                        .endMayBeFollowed = true};
// php -n opens code at a short tag too (short_open_tag is on by default).
constexpr std::array<TextMarker, 4> kPhpMarkers{{
    {.open = "<?php", .action = TextAction::Code, .blankAfter = true},
    {.open = "<?=", .action = TextAction::Echo},
    {.open = "<?", .action = TextAction::Code, .blankAfter = true},
    {.open = "<?", .action = TextAction::Refuse},  // a short tag, or text Php cannot parse
}};
constexpr std::array<NamedText, 1> kPhpConstants{{{"PHP_EOL", "\n"}}};
constexpr std::array<std::string_view, 2> kPhpComments{"//", "#"};

constexpr std::string_view kPhpEndings[] = {".php", ".php3", ".php4", ".php5", ".phtml"};
constexpr std::string_view kPhp[] = {"php"};
// A short tag opens code only before a blank: "<?xml" is the page's own.
constexpr Sign kPhpCodeTags[] = {
    {.text = "<?php", .ignoreCase = true},
    {.text = "<?="},
    {.text = "<?", .blankAfter = true},
};

constexpr std::array<std::string_view, 2> kPhpUnassignable{"$this", "$GLOBALS"};

// An object's conversion to text, a property or index read are code only where a class declares
// them, in the script or in what it includes or loads; the built-in classes print nothing.
constexpr std::string_view kPhpAnyValueWith[] = {
    "__toString",   "__get",   "offsetGet",    "include",
    "include_once", "require", "require_once", "spl_autoload_register",
    "__autoload",   "eval"};
constexpr std::string_view kPhpWordsRun[] = {"new", "clone", "exit", "die", "yield", "throw"};

constexpr ScriptForm kPhpForm = {
    .name = "Php",
    .plainName = "php",
    .styles = kPhpStyles,
    .reading = {.printers = kPhpPrinters,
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
                // php has no reading of UTF-16: it finds no tag and prints the bytes.
                .utf16Source = Utf16Source::Bytes,
                .hashBracketRefused = true,
                .heredoc = &kPhpHeredocRules,
                .sigil = '$',
                .appendOperator = ".=",
                .shebang = Shebang::SkippedWithBreak,
                .echoTakesSemicolon = true,
                .blanks = " \t",
                .implicitCode = {.anyValueWith = kPhpAnyValueWith, .wordsRun = kPhpWordsRun},
                .unassignable = kPhpUnassignable,
                .largestPrintedInteger = "9223372036854775807"},  // PHP_INT_MAX
    .signs = {.fileEndings = kPhpEndings, .interpreters = kPhp, .opensCode = kPhpCodeTags},
};

// ---- Jsp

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

// Java after the container: "%\>" is the container's own quoting of "%>".
constexpr std::array<Printer, 3> kJspPrinters{{
    {.name = "out.println",
     .writesAfter = "\n",
     .needsParentheses = true,
     .takesNoArguments = true},
    {.name = "out.print", .needsParentheses = true},
    {.name = "out.write", .needsParentheses = true, .numbersAreCodes = true},
}};
// No "\s": the container compiles pages for a Java older than 15, which has no such escape.
constexpr std::array<QuoteRules, 1> kJavaQuotes{{
    {.quote = '"',
     .backslash = true,
     .simpleEscapes = "b\bt\tn\nf\fr\r\"\"''\\\\",
     .unknown = UnknownEscape::Refused,
     .octal = OctalEscape::UpToByte},
}};
constexpr std::array<QuoteRules, 1> kJavaCharacters{{{.quote = '\'', .backslash = true}}};
constexpr std::array<std::string_view, 1> kJavaComments{"//"};
constexpr std::array<std::string_view, 1> kJspOutside{"%>"};
// Expression language and actions run; "<\%" is the container's quoting of "<%", "\$" and
// "\#" of the expression markers. "#{" in template text fails the page.
constexpr std::array<TextMarker, 12> kJspMarkers{{
    {.open = "<%--", .action = TextAction::Skip, .close = "--%>"},
    {.open = "<%=", .action = TextAction::Echo},
    {.open = "<%@", .action = TextAction::Directive, .close = "%>"},
    {.open = "<%!", .action = TextAction::Refuse, .close = "%>", .kept = true},
    {.open = "<%", .action = TextAction::Code},
    {.open = "<jsp:", .action = TextAction::Refuse, .kept = true},
    {.open = "</jsp:", .action = TextAction::Refuse, .kept = true},
    {.open = "${", .action = TextAction::Expression, .expressionsRead = true},
    {.open = "#{", .action = TextAction::Refuse, .kept = true, .expressionsRead = true},
    {.open = "\\$", .action = TextAction::Writes, .writes = "$", .expressionsRead = true},
    {.open = "\\#", .action = TextAction::Writes, .writes = "#", .expressionsRead = true},
    {.open = "<\\%", .action = TextAction::Writes, .writes = "<%"},
}};
constexpr std::array<std::string_view, 2> kJavaDeclarations{"String", "int"};
constexpr std::array<std::string_view, 1> kJavaNumberDeclarations{"int"};
// Joining any other object calls its toString, which may be the web application's and print.
constexpr std::string_view kJavaPrintedPlainly[] = {
    "String",  "int",  "long",  "short", "byte",      "char",    "boolean", "float", "double",
    "Integer", "Long", "Short", "Byte",  "Character", "Boolean", "Float",   "Double"};
constexpr std::string_view kJavaPlainValues[] = {"true", "false", "null"};
constexpr std::string_view kJavaWordsBeforeValues[] = {
    "return", "throw", "case",  "new",      "else",    "instanceof", "assert",
    "yield",  "do",    "break", "continue", "default", "goto"};
// The page directive's attributes that leave the text as it stands; taglib, include, tag and
// extends bring in code the reverse does not read.
constexpr std::array<std::string_view, 1> kJava{"java"};
constexpr std::array<std::string_view, 2> kTrueOrFalse{"true", "false"};
// Without autoFlush the container fails once the page outgrows its buffer.
constexpr std::array<std::string_view, 1> kTrue{"true"};

// "type/subtype", and at most a charset after it, one IsKnownCharsetName takes.
bool IsJspContentType(std::string_view value) {
    const std::size_t semicolon = value.find(';');
    const std::string_view type = ascii::Trimmed(value.substr(0, semicolon));
    if (type.find('/') == std::string_view::npos || type.find(' ') != std::string_view::npos) {
        return false;
    }
    if (semicolon == std::string_view::npos) {
        return true;
    }
    const std::string_view parameter = ascii::Trimmed(value.substr(semicolon + 1));
    return ascii::StartsWith(parameter, "charset=", true) &&
           IsKnownCharsetName(parameter.substr(8));
}
// "none", or a size in kilobytes.
constexpr bool IsJspBuffer(std::string_view value) {
    if (ascii::SameIgnoringCase(value, "none")) {
        return true;
    }
    return value.size() > 2 && value.ends_with("kb") &&
           std::ranges::all_of(value.substr(0, value.size() - 2),
                               [](unsigned char c) { return ascii::IsDigit(c); });
}
// Packages every Java has; an import of anything else may name nothing and fail the page.
constexpr bool IsJspImport(std::string_view value) {
    constexpr std::array<std::string_view, 10> kPackages{
        "java.lang.*", "java.util.*", "java.io.*",  "java.text.*", "java.net.*",
        "java.math.*", "java.time.*", "java.nio.*", "java.sql.*",  "java.util.regex.*"};
    for (;;) {
        const std::size_t comma = value.find(',');
        const std::string_view item = ascii::Trimmed(value.substr(0, comma));
        if (std::ranges::find(kPackages, item) == kPackages.end()) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        value.remove_prefix(comma + 1);
    }
}

constexpr std::array<DirectiveAttribute, 15> kJspPageAttributes{{
    {.name = "language", .values = kJava},
    {.name = "contentType",
     .accepts = IsJspContentType,
     .charset = CharsetValue::ContentType,
     .sourceCharsetParameter = "charset="},
    {.name = "pageEncoding",
     .accepts = IsKnownCharsetName,
     .repeated = DirectiveAttribute::Repeated::Never,
     .charset = CharsetValue::Name},
    {.name = "import", .accepts = IsJspImport, .repeated = DirectiveAttribute::Repeated::AnyValue},
    {.name = "session", .values = kTrueOrFalse},
    {.name = "buffer", .accepts = IsJspBuffer},
    {.name = "autoFlush", .values = kTrue},
    {.name = "isThreadSafe", .values = kTrueOrFalse},
    {.name = "info"},
    {.name = "errorPage"},
    {.name = "isErrorPage", .values = kTrueOrFalse},
    {.name = "isELIgnored", .values = kTrueOrFalse, .ignoresExpressionsWhen = "true"},
    {.name = "deferredSyntaxAllowedAsLiteral", .values = kTrueOrFalse},
    {.name = "errorOnUndeclaredNamespace", .values = kTrueOrFalse},
    {.name = "trimDirectiveWhitespaces", .values = kTrueOrFalse, .trimsBlankTextWhen = "true"},
}};
constexpr std::array<DirectiveRule, 1> kJspDirectives{{{"page", kJspPageAttributes}}};

constexpr Sign kJspHolds[] = {
    {.text = "out.print"}, {.text = "out.write"},  {.text = "<%@ page"},    {.text = "<%@page"},
    {.text = "<%--"},      {.text = "<%@ taglib"}, {.text = "<%@ include"},
};

// Not .jspx, whose XML syntax is another grammar, nor .jspf, which is only ever included.
constexpr std::string_view kJspEndings[] = {".jsp"};
constexpr ScriptForm kJsp = {
    .name = "Jsp",
    .plainName = "jsp",
    .styles = kJspStyles,
    .reading = {.printers = kJspPrinters,
                .quotes = kJavaQuotes,
                .concatenation = "+",
                .codePoints = true,
                .semicolonRequired = true,
                .lineComments = kJavaComments,
                .blockComments = true,
                .blockOpen = "<%",
                .blockClose = "%>",
                .outsideLiterals = kJspOutside,
                .unicodeEscapesBeforeLexing = true,
                .quotedClose = "%\\>",
                .characterQuotes = kJavaCharacters,
                .longestConstant = 65535,  // a class file's string constant
                .frameLinesAmongCode = true,
                .textMarkers = kJspMarkers,
                .textWrittenByUnitsUpTo = 3,
                .byteOrderMarkNamesEncoding = true,
                .serverChoosesUnnamedEncoding = true,
                .utf16Source = Utf16Source::AnsweredInItUnnamed,
                .declarations = kJavaDeclarations,
                .appendOperator = "+=",
                .echoWrappedOnItsLine = true,
                .closeNeedsSemicolon = true,
                .blanks = " \t\f",
                .directives = kJspDirectives,
                .directivesScannedAnywhere = true,
                .tagLibraryDirective = "taglib",
                .singleDeclarations = kJavaDeclarations,
                .declarationRequired = true,
                .implicitCode = {.typesPrintedPlainly = kJavaPrintedPlainly,
                                 .namesPrintedPlainly = kJavaPlainValues,
                                 .wordsBeforeValues = kJavaWordsBeforeValues},
                .largestPrintedInteger = "2147483647",  // an int
                .joinAddsNumbers = true,
                .numberDeclarations = kJavaNumberDeclarations},
    .signs = {.fileEndings = kJspEndings,
              .opensCode = kServerCodeTags,
              .sharedTagHolds = kJspHolds},
};

// ---- Perl

constexpr Escape kPerlExact[] = {
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
    {"@", "\\@"},
};

constexpr std::string_view kPerlHeredocOpening[] = {"print <<'HTML';"};
constexpr std::string_view kPerlHeredocClosing[] = {"HTML"};
constexpr std::string_view kPerlChompOpening[] = {"chomp(my $html = <<'HTML');"};
constexpr std::string_view kPerlChompClosing[] = {"", "HTML", "print $html;"};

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

// Perl without "use utf8": bytes; an escape above \xff would make the whole string UTF-8.
constexpr std::array<Printer, 1> kPerlPrinters{{{.name = "print",
                                                 .takesList = true,
                                                 .takesTrailingComma = true,
                                                 .parenthesesOptional = true}}};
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
constexpr std::array<QuoteRules, 2> kPerlHeredocQuotes{{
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
// Several may stand on one line, their bodies one after the other below it; <<~ takes off the
// end line's indentation.
constexpr HeredocRules kPerlHeredocRules{.opener = "<<",
                                         .quotes = kPerlHeredocQuotes,
                                         .indentMark = "~",
                                         .blanksBeforeQuotedMarker = true,
                                         .backslashQuotesMarker = true,
                                         .bodyAfterLine = true,
                                         .lastLineEndIsText = true};
constexpr std::array<std::string_view, 2> kPerlDeclarations{"my", "our"};
constexpr std::array<std::string_view, 1> kPerlComments{"#"};
// use English makes these names aliases of perl's own variables, $\ and $, among them, from
// anywhere in the file; a lexical my is a variable of its own. The list is English's @EXPORT
// of perl 5.36 (perl -MEnglish -e 'print "@English::EXPORT"'), its scalars.
constexpr std::array<std::string_view, 55> kEnglishNames{"$ARG",
                                                         "$LAST_PAREN_MATCH",
                                                         "$INPUT_LINE_NUMBER",
                                                         "$NR",
                                                         "$INPUT_RECORD_SEPARATOR",
                                                         "$RS",
                                                         "$OUTPUT_AUTOFLUSH",
                                                         "$OUTPUT_FIELD_SEPARATOR",
                                                         "$OFS",
                                                         "$OUTPUT_RECORD_SEPARATOR",
                                                         "$ORS",
                                                         "$LIST_SEPARATOR",
                                                         "$SUBSCRIPT_SEPARATOR",
                                                         "$SUBSEP",
                                                         "$FORMAT_PAGE_NUMBER",
                                                         "$FORMAT_LINES_PER_PAGE",
                                                         "$FORMAT_LINES_LEFT",
                                                         "$FORMAT_NAME",
                                                         "$FORMAT_TOP_NAME",
                                                         "$FORMAT_LINE_BREAK_CHARACTERS",
                                                         "$FORMAT_FORMFEED",
                                                         "$CHILD_ERROR",
                                                         "$OS_ERROR",
                                                         "$ERRNO",
                                                         "$EXTENDED_OS_ERROR",
                                                         "$EVAL_ERROR",
                                                         "$PROCESS_ID",
                                                         "$PID",
                                                         "$REAL_USER_ID",
                                                         "$UID",
                                                         "$EFFECTIVE_USER_ID",
                                                         "$EUID",
                                                         "$REAL_GROUP_ID",
                                                         "$GID",
                                                         "$EFFECTIVE_GROUP_ID",
                                                         "$EGID",
                                                         "$PROGRAM_NAME",
                                                         "$PERL_VERSION",
                                                         "$OLD_PERL_VERSION",
                                                         "$ACCUMULATOR",
                                                         "$COMPILING",
                                                         "$DEBUGGING",
                                                         "$SYSTEM_FD_MAX",
                                                         "$INPLACE_EDIT",
                                                         "$PERLDB",
                                                         "$BASETIME",
                                                         "$WARNING",
                                                         "$EXECUTABLE_NAME",
                                                         "$OSNAME",
                                                         "$LAST_REGEXP_CODE_RESULT",
                                                         "$EXCEPTIONS_BEING_CAUGHT",
                                                         "$LAST_SUBMATCH_RESULT",
                                                         "$MATCH",
                                                         "$PREMATCH",
                                                         "$POSTMATCH"};
constexpr std::array<std::string_view, 2> kPerlGlobalAssignments{"", "our"};
constexpr std::array<ReservedNames, 1> kPerlReserved{{
    {.declarations = kPerlGlobalAssignments, .names = kEnglishNames, .module = "English"},
}};

// Each turns on strict or fatal warnings for the importing file (Moose and its kind, the
// web frameworks, the "modern" bundles), sets output layers (utf8::all) or prints at exit
// (Test::More without a plan).
constexpr std::array<std::string_view, 18> kPerlModulesThatChangeTheScript{"Modern::Perl",
                                                                           "strictures",
                                                                           "common::sense",
                                                                           "Moose",
                                                                           "Moose::Role",
                                                                           "Moo",
                                                                           "Moo::Role",
                                                                           "Mouse",
                                                                           "Mojo::Base",
                                                                           "Mojolicious::Lite",
                                                                           "Dancer",
                                                                           "Dancer2",
                                                                           "utf8::all",
                                                                           "Test::More",
                                                                           "Test::Simple",
                                                                           "Object::Pad",
                                                                           "Mo",
                                                                           "Function::Parameters"};

constexpr std::string_view kPerlEndings[] = {".pl"};
constexpr std::string_view kPerl[] = {"perl"};
constexpr Sign kPerlFirstStatements[] = {
    {.text = "print", .wordEnds = true},
    {.text = "use "},
    {.text = "my "},
    {.text = "chomp"},
    {.text = "$"},
    {.text = "@"},
    {.text = "=pod"},
    {.text = "=head"},
    {.text = "binmode"},
};

constexpr ScriptForm kPerlForm = {
    .name = "Perl",
    .plainName = "perl",
    .styles = kPerlStyles,
    .reading = {.printers = kPerlPrinters,
                .quotes = kPerlQuotes,
                .concatenation = ".",
                .semicolonRequired = true,
                .lineComments = kPerlComments,
                .carriageReturnEndsLines = false,
                .heredoc = &kPerlHeredocRules,
                .declarations = kPerlDeclarations,
                .sigil = '$',
                .appendOperator = ".=",
                .shebang = Shebang::Switches,
                .podBlocks = true,
                .endMarkers = true,
                .chomp = true,
                .pragmas = true,
                .outputHandle = "STDOUT",
                .endEndsStatement = true,
                .crLfReadAsLf = true,
                .quoteLikeOperators = true,
                .reservedNames = kPerlReserved,
                .modulesThatChangeTheScript = kPerlModulesThatChangeTheScript,
                .largestPrintedInteger = "18446744073709551615"},  // an unsigned integer
    .signs = {.fileEndings = kPerlEndings,
              .interpreters = kPerl,
              .firstStatement = kPerlFirstStatements},
};

// ---- vb.net

constexpr std::array<Printer, 1> kVbNetPrinters{{
    {.name = "Response.Write", .needsParentheses = true},
}};
// VB.NET also takes these as quotes and line ends.
constexpr std::array<EncodedChar, 6> kVbNetQuotesAndLineEnds{
    kLeftDoubleQuote, kRightDoubleQuote, kFullWidthQuote,
    kNextLine,        kLineSeparator,    kParagraphSeparator,
};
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

// ASP.NET's server comments, which classic Asp does not know, before Asp's markers.
constexpr auto kVbNetMarkers = [] {
    std::array<TextMarker, kAspMarkers.size() + 1> markers{};
    markers.front() = {.open = "<%--", .action = TextAction::Skip, .close = "--%>"};
    std::ranges::copy(kAspMarkers, markers.begin() + 1);
    return markers;
}();

constexpr std::string_view kVbNetAliases[] = {"vb.net"};
constexpr Sign kVbNetHolds[] = {{.text = "<%@ Page", .ignoreCase = true}};

constexpr std::string_view kVbNetEndings[] = {".aspx"};
constexpr ScriptForm kVbNet = {
    .name = "vb.net",
    .plainName = "vbnet",
    .aliases = kVbNetAliases,
    .styles = kVbNetStyles,
    .reading =
        [] {
            LiteralRules reading = VbRules(kVbNetPrinters, kVbNetDirectives, true);
            reading.endsLiteral = kVbNetQuotesAndLineEnds;
            reading.textMarkers = kVbNetMarkers;
            // ASP.NET takes a byte order mark for the file's own; classic Asp prints it.
            reading.byteOrderMarkIsText = false;
            return reading;
        }(),
    .signs = {.fileEndings = kVbNetEndings,
              .opensCode = kServerCodeTags,
              .sharedTagHolds = kVbNetHolds},
};
#undef TARNWICK_TAILS

// ---- The table

// The forms in the order of the window's options; the first is also the default.
constexpr ScriptForm kForms[] = {kJavaScript, kAsp, kPhpForm, kJsp, kPerlForm, kVbNet};
static_assert(std::size(kForms) == kFormCount, "the window has one option per form");

constexpr bool Written(const Dialect& dialect) {
    // A style writes each line as a statement or, in a heredoc, as the body's own text.
    return !dialect.head.empty() || !dialect.marker.empty() || !dialect.opening.empty();
}

// Every part a form needs is there: a form cannot be half added.
constexpr bool Whole(const ScriptForm& form) {
    const LiteralRules& reading = form.reading;
    const FormSigns& signs = form.signs;
    return !form.name.empty() && !form.plainName.empty() && !form.styles.empty() &&
           std::ranges::all_of(form.styles,
                               [](const ScriptStyle& style) {
                                   return !style.name.empty() && !style.label.empty() &&
                                          Written(style.table) && Written(style.exact);
                               }) &&
           !reading.printers.empty() && !reading.quotes.empty() && !reading.concatenation.empty() &&
           !reading.blanks.empty() &&
           // A template is told by its tags; every form by one sign at least.
           reading.textMarkers.empty() == signs.opensCode.empty() &&
           (!signs.interpreters.empty() || !signs.firstStatement.empty() ||
            !signs.opensCode.empty() || !signs.anywhere.empty());
}
static_assert(std::ranges::all_of(kForms, Whole), "every form has its writer, reader and signs");

}  // namespace

std::span<const ScriptForm> ScriptForms() {
    return kForms;
}

}  // namespace tarnwick
