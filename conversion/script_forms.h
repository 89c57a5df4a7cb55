#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/literal_rules.h"
#include "conversion/script_recognition.h"

namespace tarnwick {

// One piece of text that a mode rewrites inside a source line.
struct Escape {
    std::string_view from;
    std::string_view to;
    // The same text in GB18030, needed only where `from` is not ASCII.
    std::string_view fromGb18030 = {};
    // The same text in Windows-1252, where it has one; where `from` is not ASCII and this is
    // empty, Windows-1252 text cannot hold it and the escape does not apply.
    std::string_view fromWindows1252 = {};
};

// How a source line ended: the exact mode writes each one back as it was.
enum class Terminator { Lf, Cr, CrLf, None };

// What closes a statement, by how its source line ended.
struct Tails {
    std::string_view lf, cr, crLf, none;

    std::string_view For(Terminator terminator) const {
        switch (terminator) {
            case Terminator::Cr:
                return cr;
            case Terminator::CrLf:
                return crLf;
            case Terminator::None:
                return none;
            default:
                return lf;
        }
    }
};

constexpr Tails SameTails(std::string_view tail) {
    return {tail, tail, tail, tail};
}

// What the source lines are: the exact mode steps over multi-byte characters whole and matches
// escapes only at their starts. The table mode works byte by byte in any. The exact mode
// reads back as written for text well formed in its encoding; malformed bytes pass as they are.
// Windows-1252 has one byte per character.
enum class LineEncoding { Utf8, Gb18030, Windows1252 };

// The names a script declares its encoding by, one per line encoding.
struct Charsets {
    std::string_view utf8, gb18030, windows1252;
    // A script saved in UTF-16 (only the window saves one).
    std::string_view utf16;

    std::string_view For(LineEncoding encoding) const {
        return encoding == LineEncoding::Gb18030       ? gb18030
               : encoding == LineEncoding::Windows1252 ? windows1252
                                                       : utf8;
    }
};

// Where an opening line names the script's encoding, this stands for the name.
inline constexpr std::string_view kCharsetMark = "{charset}";

// How one form writes a page in one style and escaping mode.
struct Dialect {
    std::span<const std::string_view> opening = {};
    std::span<const std::string_view> closing = {};
    std::string_view head = {};
    std::span<const Escape> escapes = {};
    Tails tails = {};
    // What the statement writes after its line when it runs: "\n", "\r\n" or nothing.
    std::string_view writesAfterLine = {};
    // The statements carry the page's own line ends in place of the script's (a heredoc's
    // body): each tail then is that line end as the body holds it.
    bool ownLineEnds = false;

    // A line longer than this many bytes is written as several statements on its output line:
    // chunkHead, piece, chunkTail for each piece but the last, which gets head and tail.
    // Pieces end between escapes and characters. Zero: never.
    std::size_t chunkBytes = 0;
    std::string_view chunkHead = {};
    std::string_view chunkTail = {};

    // Statements come in groups of at most this many (zero: one group), each between
    // groupOpening and groupClosing, where '#' stands for the group's number; a closing line
    // equal to groupCall stands for one such line per group.
    std::size_t groupStatements = 0;
    std::span<const std::string_view> groupOpening = {};
    std::span<const std::string_view> groupClosing = {};
    std::string_view groupCall = {};
    // Frame lines that earlier versions wrote, still passed over when a script is read back.
    std::span<const std::string_view> formerFrame = {};

    // No line break after the last closing line: a server prints what follows its closing tag.
    bool lastLineBare = false;
    // The opening's page directive drops template text that is only white space.
    bool trimsBlankText = false;

    // A heredoc's end marker as it stands in the opening and closing lines; the writer puts in
    // its place one that no line of the page could end the body with (MarkerFor).
    std::string_view marker = {};
    // For a page whose last line has no LF, where the body would gain one.
    std::span<const std::string_view> openingUnterminated = {};
    std::span<const std::string_view> closingUnterminated = {};

    // In GB18030 text, a two-byte character whose second byte is one of these would be read
    // byte-wise by the target language as an escape or an interpolation; each of its bytes is
    // written as byteEscape followed by two hex digits instead.
    std::string_view gb18030TrailBytes = {};
    std::string_view byteEscape = {};

    // The names that stand for kCharsetMark in the opening lines, by the script's encoding.
    Charsets charsets = {};
};

enum class Escaping { Table, Exact };

// One way of writing a form's script: its name on the command line and in the menu, and its
// dialect in each mode (the same twice for a style that is exact by nature).
struct ScriptStyle {
    std::string_view name;
    std::string_view label;
    Dialect table;
    Dialect exact;

    const Dialect& DialectFor(Escaping mode) const {
        return mode == Escaping::Exact ? exact : table;
    }
};

// One language: everything the program knows of it, in one record (the table is in
// languages.cpp), so that no part of a form is looked up elsewhere by its name.
struct ScriptForm {
    std::string_view name;                           // the option's text
    std::string_view plainName;                      // the command line's name
    std::span<const std::string_view> aliases = {};  // other names the command line takes
    std::span<const ScriptStyle> styles;             // the first is the default
    LiteralRules reading;                            // how the reverse reads its scripts
    FormSigns signs;                                 // what tells one of its scripts

    const ScriptStyle& DefaultStyle() const { return styles.front(); }
    const Dialect& DialectFor(Escaping mode) const { return DefaultStyle().DialectFor(mode); }
    // The style named case-insensitively, or null.
    const ScriptStyle* StyleNamed(std::string_view style) const;
};

inline constexpr int kFormCount = 6;

// The forms in the order of the window's options; the first is also the default.
std::span<const ScriptForm> ScriptForms();

// The form named case-insensitively by its option text, its plain name or an alias, or null.
const ScriptForm* FormNamed(std::string_view name);

// The form a window option's or --kind's number stands for: 1 the first, ...; every other
// number the first.
const ScriptForm& FormNumbered(long long kind);

// Names joined for messages and help: "a, b or c".
std::string JoinedNames(std::span<const std::string_view> names);

// The plain names as a list for messages: "javascript, asp, ... or vbnet".
std::string PlainFormNames();

// Whether a line is one that the form's default style writes around its statements in either
// mode: an opening or closing line, or a group's line with any number for its '#'.
bool IsFrameLine(const ScriptForm& form, std::string_view line);

// The bytes a trimmed frame line of the form can start with, to pass over other lines unread.
std::array<bool, 256> FrameLineStarts(const ScriptForm& form);

// The line declared again with the dialect's name `name` for its charset, where it is an opening
// line of a form that declares the script's encoding (and so must follow a save in another);
// nothing for any other line.
std::optional<std::string> Redeclared(std::string_view line, std::string_view Charsets::*name);

// What a server prints after the script's last closing line: the line end after a closing
// "%>", unless the script ends without one, or the directive drops it because no other text
// follows.
std::string_view TextAfterClosing(const Dialect& dialect, bool textFollows = false);

// Whether a Jsp page directive's text asks to drop template text that is only white space.
bool DirectiveTrimsBlankText(std::string_view directive);

// The style names of a form as a list for messages.
std::string StyleNames(const ScriptForm& form);

}  // namespace tarnwick
