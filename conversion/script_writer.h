#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/byte_scan.h"
#include "conversion/heredoc_plan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// The encoding a mode's escapes work in: the table mode works byte by byte in any.
inline LineEncoding EncodingFor(Escaping mode, LineEncoding encoding) {
    return mode == Escaping::Exact ? encoding : LineEncoding::Utf8;
}

// Escapes grouped by first byte, each group in the order they are tried, so that a found byte
// tries only its own; what each becomes is padded for a copy of a fixed size.
struct EscapesByFirstByte {
    static constexpr std::size_t kPadded = 32;
    struct Entry {
        Escape escape;
        std::array<char, kPadded> to{};  // where escape.to fits
    };
    std::vector<Entry> entries;
    std::array<std::uint8_t, 256> first{};
    std::array<std::uint8_t, 256> count{};
    bool padded = true;  // every escape.to fits

    explicit EscapesByFirstByte(std::span<const Escape> escapes = {});
    const Entry* Match(std::string_view line, std::size_t at) const;
};

// Writes a conversion piece by piece into a growing buffer, each output line followed by
// lineEnd, so that a large page never becomes a list of small strings.
class ScriptWriter {
  public:
    // A heredoc dialect needs the plan of the whole page (PlanHeredoc); without one, the
    // dialect's own marker is taken.
    ScriptWriter(const Dialect& dialect, std::string_view lineEnd,
                 LineEncoding encoding = LineEncoding::Utf8, const HeredocPlan* plan = nullptr);

    void Begin(std::string& out);
    void Statement(std::string_view sourceLine, Terminator terminator, std::string& out);
    void End(std::string& out);

    // A statement can also be written as its line arrives in parts, so a huge line is never
    // held whole; only where no escape spans more than one byte can a part end anywhere.
    bool TakesLinesInParts() const { return takesLinesInParts_; }
    void StatementStart(std::string& out) {
        BeforeStatements(1, out);
        out.append(dialect_.head);
    }
    void StatementPart(std::string_view part, std::string& out) const;
    void StatementEnd(Terminator terminator, std::string& out) const {
        out.append(dialect_.tails.For(terminator)).append(lineEnd_);
    }

    // Where statements come in groups: how many more the current group takes (at least one;
    // a full group is closed and the next opened here), then that `count` were written.
    std::size_t GroupRoom(std::string& out);
    void BeforeStatements(std::size_t count, std::string& out);
    void WriteChunk(std::string_view line, std::size_t& at, std::size_t limit, std::string& out);

    // Elsewhere a part may end inside an escape or a character: the writer then needs this
    // many bytes after a point to know what starts there.
    std::size_t Lookahead() const { return lookahead_; }
    // Escapes line from `begin` up to the last whole escape or character that keeps the piece
    // within `limit` bytes (at least one), and returns where it stopped.
    std::size_t AppendEscaped(std::string_view line, std::size_t begin, std::size_t limit,
                              std::string& out) const;
    const Dialect& DialectInUse() const { return dialect_; }
    // The dialect's escapes as they are tried, matching text in the line encoding.
    std::span<const Escape> Escapes() const { return escapes_; }
    // Whether an escape may be matched at any byte: no later byte of a UTF-8 character starts
    // one, and in Windows-1252 every byte is a character; in GB18030 a later byte may be ASCII.
    bool MatchesBytes() const { return encoding_ != LineEncoding::Gb18030; }
    // What follows each statement's tail: nothing where the tails are the page's line ends.
    std::string_view StatementLineEnd() const { return lineEnd_; }

  private:
    void AppendEscapedBytes(std::string_view line, std::string& out) const;
    std::size_t AppendEscapedBytesWithin(std::string_view line, std::size_t begin, std::size_t stop,
                                         std::string& out) const;
    const Escape* EscapeAt(std::string_view line, std::size_t at) const;

    void AppendLine(std::string_view line, std::size_t group, std::string& out) const;

    const Dialect& dialect_;
    std::string_view scriptLineEnd_;
    std::string_view lineEnd_;
    LineEncoding encoding_;
    std::span<const std::string_view> opening_;
    std::span<const std::string_view> closing_;
    std::string marker_;
    std::vector<Escape> escapes_;  // the dialect's escapes, matching text in encoding_
    EscapesByFirstByte byFirst_;
    std::string_view byteEscapedTrails_;
    bool mayStartEscape_[256] = {};
    scan::Wanted escapeStarts_;  // the same bytes, for the search
    scan::Level level_ = scan::ActiveLevel();
    bool takesLinesInParts_ = false;
    std::size_t lookahead_ = 4;     // a GB18030 or UTF-8 character at most
    std::size_t worstPerByte_ = 1;  // what one byte of a line may become
    std::size_t groups_ = 0;        // opened so far
    std::size_t inGroup_ = 0;       // statements in the last one
};

}  // namespace tarnwick
