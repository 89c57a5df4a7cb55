#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/byte_scan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Writes a conversion piece by piece into a growing buffer, each output line followed by
// lineEnd, so that a large page never becomes a list of small strings.
class ScriptWriter {
  public:
    ScriptWriter(const ScriptForm& form, std::string_view lineEnd, Escaping mode = Escaping::Table,
                 LineEncoding encoding = LineEncoding::Utf8);

    void Begin(std::string& out) const;
    void Statement(std::string_view sourceLine, std::string& out) const;
    void End(std::string& out) const;

    // A statement can also be written as its line arrives in parts, so a huge line is never
    // held whole; only where no escape spans more than one byte can a part end anywhere.
    bool TakesLinesInParts() const { return takesLinesInParts_; }
    void StatementStart(std::string& out) const { out.append(dialect_.head); }
    void StatementPart(std::string_view part, std::string& out) const;
    void StatementEnd(std::string& out) const { out.append(dialect_.tail).append(lineEnd_); }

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
    std::string_view LineEnd() const { return lineEnd_; }

  private:
    void AppendEscapedBytes(std::string_view line, std::string& out) const;
    const Escape* EscapeAt(std::string_view line, std::size_t at) const;

    const ScriptForm& form_;
    const Dialect& dialect_;
    std::string_view lineEnd_;
    LineEncoding encoding_;
    std::vector<Escape> escapes_;  // the dialect's escapes, matching text in encoding_
    std::string_view byteEscapedTrails_;
    bool mayStartEscape_[256] = {};
    scan::Wanted escapeStarts_;  // the same bytes, for the search
    scan::Level level_ = scan::BestLevel();
    bool takesLinesInParts_ = false;
    std::size_t lookahead_ = 4;  // a GB18030 or UTF-8 character at most
};

}  // namespace tarnwick
