#include "conversion/script_forms.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarnwick {
namespace {

constexpr std::array<std::string_view, 2> kScriptOpening{"<script language=\"JavaScript\">",
                                                         "<!--"};
constexpr std::array<std::string_view, 2> kScriptClosing{"//-->", "</script>"};
constexpr std::array<std::string_view, 1> kAspOpening{"<%"};
constexpr std::array<std::string_view, 1> kAspClosing{"%>"};
constexpr std::array<std::string_view, 1> kPhpOpening{"<?php"};
constexpr std::array<std::string_view, 1> kPhpClosing{"?>"};

constexpr std::array<Escape, 1> kBackslashQuote{{{"\"", "\\\""}}};
constexpr std::array<Escape, 1> kDoubledQuote{{{"\"", "\"\""}}};

// Exact mode: every literal reads back as its source line in the real interpreter, and no
// text inside a line can close the surrounding script element or server block.

// "</" covers "</script" in any case; "<!--" would switch the HTML parser into the state
// where a later "</script>" no longer ends the element; U+2028/U+2029 end lines in older
// engines.
constexpr std::array<Escape, 6> kScriptExact{{
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"</", "<\\/"},
    {"<!--", "<\\!--"},
    {"\u2028", "\\u2028", "\x81\x36\xa6\x35"},
    {"\u2029", "\\u2029", "\x81\x36\xa6\x36"},
}};

// The server expands "<!--" include directives and ends the block at "%>" even inside a
// string, so both are cut in two by a concatenation.
constexpr std::array<Escape, 3> kAspExact{{
    {"\"", "\"\""},
    {"%>", "%\" & \">"},
    {"<!--", "<!-\" & \"-"},
}};

constexpr std::array<Escape, 3> kPhpExact{{
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
}};

// Doubling each backslash also keeps Java from reading "\u0022" as a quote before lexing;
// "%\>" is the container's own quoting of "%>" inside a scriptlet.
constexpr std::array<Escape, 3> kJspExact{{
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"%>", "%\\>"},
}};

constexpr std::array<Escape, 4> kPerlExact{{
    {"\\", "\\\\"},
    {"\"", "\\\""},
    {"$", "\\$"},
    {"@", "\\@"},
}};

// VB.NET also takes the curly and the full-width quotation marks as quotes, and NEL, U+2028
// and U+2029 as line ends; those go in as character codes.
constexpr std::array<Escape, 9> kVbNetExact{{
    {"\"", "\"\""},
    {"%>", "%\" & \">"},
    {"<!--", "<!-\" & \"-"},
    {"\u201c", "\" & ChrW(&H201C) & \"", "\xa1\xb0", "\x93"},
    {"\u201d", "\" & ChrW(&H201D) & \"", "\xa1\xb1", "\x94"},
    {"\uff02", "\" & ChrW(&HFF02) & \"", "\xa3\xa2"},
    {"\u0085", "\" & ChrW(&H85) & \"", "\x81\x30\x81\x35"},
    {"\u2028", "\" & ChrW(&H2028) & \"", "\x81\x36\xa6\x35"},
    {"\u2029", "\" & ChrW(&H2029) & \"", "\x81\x36\xa6\x36"},
}};

// A Java string constant holds at most 65,535 bytes of modified UTF-8; 16,000 source bytes
// stay below that whatever they hold.
constexpr std::size_t kJavaChunkBytes = 16000;

constexpr ScriptForm kForms[] = {
    {.name = "JavaScript",
     .plainName = "javascript",
     .opening = kScriptOpening,
     .closing = kScriptClosing,
     .table = {.head = "document.writeln(\"",
               .escapes = kBackslashQuote,
               .tail = "\");",
               .writesAfterLine = "\n"},
     .exact = {.head = "document.writeln(\"",
               .escapes = kScriptExact,
               .tail = "\");",
               .writesAfterLine = "\n"}},
    {.name = "Asp",
     .plainName = "asp",
     .opening = kAspOpening,
     .closing = kAspClosing,
     .table = {.head = "Response.Write \"", .escapes = kDoubledQuote, .tail = "\""},
     .exact = {.head = "Response.Write \"",
               .escapes = kAspExact,
               .tail = "\" & vbCrLf",
               .writesAfterLine = "\r\n"}},
    {.name = "Php",
     .plainName = "php",
     .opening = kPhpOpening,
     .closing = kPhpClosing,
     .table =
         {.head = "echo \"", .escapes = kBackslashQuote, .tail = "\\n\";", .writesAfterLine = "\n"},
     .exact = {.head = "echo \"",
               .escapes = kPhpExact,
               .tail = "\\n\";",
               .writesAfterLine = "\n",
               .gb18030TrailBytes = "\\",
               .byteEscape = "\\x"}},
    {.name = "Jsp",
     .plainName = "jsp",
     .opening = kAspOpening,
     .closing = kAspClosing,
     .table = {.head = "out.println(\"",
               .escapes = kBackslashQuote,
               .tail = "\");",
               .writesAfterLine = "\n"},
     .exact = {.head = "out.println(\"",
               .escapes = kJspExact,
               .tail = "\");",
               .writesAfterLine = "\n",
               .chunkBytes = kJavaChunkBytes,
               .chunkHead = "out.print(\"",
               .chunkTail = "\");"}},
    {.name = "Perl",
     .plainName = "perl",
     .opening = {},
     .closing = {},
     .table = {.head = "print \"",
               .escapes = kBackslashQuote,
               .tail = "\\n\";",
               .writesAfterLine = "\n"},
     .exact = {.head = "print \"",
               .escapes = kPerlExact,
               .tail = "\\n\";",
               .writesAfterLine = "\n",
               .gb18030TrailBytes = "\\@",
               .byteEscape = "\\x"}},
    {.name = "vb.net",
     .plainName = "vbnet",
     .opening = kAspOpening,
     .closing = kAspClosing,
     .table = {.head = "Response.Write (\"", .escapes = kDoubledQuote, .tail = "\");"},
     .exact = {.head = "Response.Write (\"",
               .escapes = kVbNetExact,
               .tail = "\" & vbCrLf)",
               .writesAfterLine = "\r\n"}},
};
static_assert(std::size(kForms) == kFormCount, "the window has one option per form");

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::span<const ScriptForm> ScriptForms() {
    return kForms;
}

const ScriptForm* FormNamed(std::string_view name) {
    for (const ScriptForm& form : kForms) {
        if (EqualsIgnoringCase(name, form.name) || EqualsIgnoringCase(name, form.plainName)) {
            return &form;
        }
    }
    return nullptr;
}

std::string PlainFormNames() {
    std::string names;
    for (const ScriptForm& form : kForms) {
        if (!names.empty()) {
            names += &form == &kForms[kFormCount - 1] ? " or " : ", ";
        }
        names += form.plainName;
    }
    return names;
}

}  // namespace tarnwick
