#pragma once

#include <string>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// A heredoc's body, written straight from text that comes in pieces: the page's own bytes, each
// line end as the dialect's tails give it. Only the line ends that change are searched for,
// and the runs between them are copied whole; where none changes, the text is copied as it is.
class HeredocBodyWriter {
  public:
    // Whether the dialect's statements are the lines as they are, with no head, escapes,
    // cutting or groups.
    static bool Takes(const Dialect& dialect);

    HeredocBodyWriter(const Dialect& dialect, scan::Level level);

    void Feed(std::string_view text, std::string& out);
    // Ends a line that the text left open, and starts over.
    void Finish(std::string& out);

  private:
    Tails tails_;
    scan::Level level_;
    scan::Wanted wanted_;
    bool afterCr_ = false;  // the last piece ended in a CR, which an LF may follow
    bool lineOpen_ = false;
};

}  // namespace tarnwick
