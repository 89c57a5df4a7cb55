#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/byte_escape_writer.h"
#include "conversion/byte_scan.h"
#include "conversion/heredoc_body_writer.h"
#include "conversion/heredoc_plan.h"
#include "conversion/line_splitter.h"
#include "conversion/script_forms.h"
#include "conversion/script_writer.h"

namespace tarnwick {

// Converts a text that arrives in pieces of any size, with the same output as converting it
// whole. A line that spans pieces is written as its parts come, so however long it is, what
// the stream holds stays a few bytes (a Jsp piece in exact mode at most).
class ConversionStream {
  public:
    // A heredoc style needs the plan of the whole page (PlanHeredoc or HeredocPlanner).
    ConversionStream(const ScriptStyle& style, std::string_view lineEnd,
                     Escaping mode = Escaping::Table, LineEncoding encoding = LineEncoding::Utf8,
                     scan::Level level = scan::ActiveLevel(), const HeredocPlan* plan = nullptr);
    ConversionStream(const ScriptForm& form, std::string_view lineEnd,
                     Escaping mode = Escaping::Table, LineEncoding encoding = LineEncoding::Utf8,
                     scan::Level level = scan::ActiveLevel())
        : ConversionStream(form.DefaultStyle(), lineEnd, mode, encoding, level) {}
    ConversionStream(const ConversionStream&) = delete;
    ConversionStream& operator=(const ConversionStream&) = delete;

    // Appends the script for this piece to out; the first call also writes the opening lines.
    // The caller may empty out between calls.
    void Feed(std::string_view chunk, std::string& out);
    // Ends the last line and writes the closing lines; the stream then starts over.
    void Finish(std::string& out);

  private:
    void FeedCutting(std::string_view chunk, std::string& out);
    std::size_t WholeShortLines(std::string_view chunk) const;
    void FeedLines(std::string_view chunk, std::string& out);
    void StartLine(std::string_view part, std::string& out);
    void ContinueLine(std::string_view part, std::string& out);
    void EndLine(Terminator terminator, std::string& out);
    void WriteSafePart(std::string& out);
    void WriteChunksFrom(std::string_view part, std::string& out);

    ScriptWriter writer_;
    std::optional<ByteEscapeWriter> bytes_;  // where escapes are matched byte by byte
    std::optional<HeredocBodyWriter> body_;  // where the lines are written as they are
    scan::Level level_;
    LineSplitter splitter_;
    bool begun_ = false;
    bool linesBusy_ = false;  // the line writer has a line or a CR whose LF may follow
    bool lineOpen_ = false;   // a line spans pieces and its statement is started
    std::string pending_;     // its bytes not yet written, where a part cannot end anywhere
};

// The position just after the first `count` line ends in text (CR LF as one), and how many
// there were up to there.
struct LineEndsFound {
    std::size_t end = 0;
    std::size_t count = 0;
};
LineEndsFound AfterLineEnds(std::string_view text, std::size_t count);

}  // namespace tarnwick
