#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_forms.h"

namespace tarnwick {

// The script lines for the given source lines: the form's opening lines, one statement per
// source line, then its closing lines.
std::vector<std::string> ConvertLines(int scriptKind, const std::vector<std::string>& lines,
                                      Escaping mode = Escaping::Table,
                                      LineEncoding encoding = LineEncoding::Utf8);

// Writes a conversion piece by piece into a growing buffer, each output line followed by
// lineEnd, so that a large page never becomes a list of small strings. The caller may take
// and empty the buffer between calls to stream it out.
class ScriptWriter {
  public:
    ScriptWriter(int scriptKind, std::string_view lineEnd, Escaping mode = Escaping::Table,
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

  private:
    // Escapes line from `begin` up to the last whole escape or character that keeps the piece
    // within `limit` bytes (at least one), and returns where it stopped.
    std::size_t AppendEscaped(std::string_view line, std::size_t begin, std::size_t limit,
                              std::string& out) const;
    void AppendEscapedBytes(std::string_view line, std::string& out) const;
    const Escape* EscapeAt(std::string_view line, std::size_t at) const;

    const ScriptForm& form_;
    const Dialect& dialect_;
    std::string_view lineEnd_;
    LineEncoding encoding_;
    std::vector<Escape> escapes_;  // the dialect's escapes, matching text in encoding_
    std::string_view byteEscapedTrails_;
    bool mayStartEscape_[256] = {};
    char onlyEscapeStart_ = 0;  // set when every escape starts with this one byte
    bool takesLinesInParts_ = false;
};

// The whole conversion of a text, split into lines by the shared rule, in one buffer.
std::string ConvertText(int scriptKind, std::string_view text, std::string_view lineEnd,
                        Escaping mode = Escaping::Table,
                        LineEncoding encoding = LineEncoding::Utf8);

}  // namespace tarnwick
