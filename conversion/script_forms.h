#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// How one form writes a source line as a statement in one escaping mode.
struct Dialect {
    std::string_view head;
    std::span<const Escape> escapes;
    std::string_view tail;
    // What the statement writes after its line when it runs: "\n", "\r\n" or nothing.
    std::string_view writesAfterLine = {};

    // A line longer than this many bytes is written as several statements on its output line:
    // chunkHead, piece, chunkTail for each piece but the last, which gets head and tail.
    // Pieces end between escapes and characters. Zero: never.
    std::size_t chunkBytes = 0;
    std::string_view chunkHead = {};
    std::string_view chunkTail = {};

    // In GB18030 text, a two-byte character whose second byte is one of these would be read
    // byte-wise by the target language as an escape or an interpolation; each of its bytes is
    // written as byteEscape followed by two hex digits instead.
    std::string_view gb18030TrailBytes = {};
    std::string_view byteEscape = {};
};

enum class Escaping { Table, Exact };

// What the source lines are: the exact mode steps over multi-byte characters whole and matches
// escapes only at their starts. The table mode works byte by byte in any. The exact mode
// reads back as written for text well formed in its encoding; malformed bytes pass as they are.
// Windows-1252 has one byte per character.
enum class LineEncoding { Utf8, Gb18030, Windows1252 };

struct ScriptForm {
    std::string_view name;       // the option's text
    std::string_view plainName;  // the command line's name, also accepted
    std::span<const std::string_view> opening;
    std::span<const std::string_view> closing;
    Dialect table;
    Dialect exact;

    const Dialect& DialectFor(Escaping mode) const {
        return mode == Escaping::Exact ? exact : table;
    }
};

inline constexpr int kFormCount = 6;

// The forms in the order of the window's options; the first is also the default.
std::span<const ScriptForm> ScriptForms();

// The form named case-insensitively by its option text or its plain name ("javascript",
// "vbnet", "vb.net"), or null.
const ScriptForm* FormNamed(std::string_view name);

// The plain names as a list for messages: "javascript, asp, ... or vbnet".
std::string PlainFormNames();

}  // namespace tarnwick
