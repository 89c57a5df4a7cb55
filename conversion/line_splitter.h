#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "conversion/byte_scan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Splits text fed in pieces of any size into lines: CR LF, a lone CR and a lone LF each end a
// line; a break at the very end adds no empty line after it; an empty text has no lines.
class LineSplitter {
  public:
    // Reports each line whole; a line that spans pieces is gathered first.
    template <class OnLine>
    void Feed(std::string_view chunk, OnLine&& onLine);
    template <class OnLine>
    void Finish(OnLine&& onLine);

    // Reports each line as its parts arrive (at most one part per line and piece, never an
    // empty one), then its end with how it ended, so that no line is ever held whole. A CR
    // that ends a piece is reported with the next piece, or at the finish.
    template <class OnPart, class OnLineEnd>
    void FeedParts(std::string_view chunk, OnPart&& onPart, OnLineEnd&& onLineEnd);
    template <class OnLineEnd>
    void FinishParts(OnLineEnd&& onLineEnd);

  private:
    std::string carry_;  // the start of a line from earlier pieces, for Feed
    bool inLine_ = false;
    bool afterCr_ = false;
};

inline const scan::Wanted& LineBreakBytes() {
    static const scan::Wanted breaks = [] {
        scan::Wanted wanted;
        wanted.Add('\n');
        wanted.Add('\r');
        return wanted;
    }();
    return breaks;
}

// The first CR or LF in [from, end), or end.
inline const char* FindLineBreak(const char* from, const char* end) {
    return scan::Find(from, end, LineBreakBytes(), scan::ActiveLevel());
}

// The last CR or LF in [from, end), or end.
inline const char* FindLastLineBreak(const char* from, const char* end, scan::Level level) {
    return scan::FindLast(from, end, LineBreakBytes(), level);
}

// Calls onLine with the line, and with how it ended where onLine takes that too.
template <class OnLine>
void ReportLine(OnLine& onLine, std::string_view line, Terminator terminator) {
    if constexpr (std::is_invocable_v<OnLine&, std::string_view, Terminator>) {
        onLine(line, terminator);
    } else {
        onLine(line);
    }
}

template <class OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
    LineSplitter splitter;
    splitter.Feed(text, onLine);
    splitter.Finish(onLine);
}

template <class OnPart, class OnLineEnd>
void LineSplitter::FeedParts(std::string_view chunk, OnPart&& onPart, OnLineEnd&& onLineEnd) {
    if (chunk.empty()) {
        return;  // a CR at the end of the last piece may still pair with the next one's LF
    }
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (afterCr_) {
        afterCr_ = false;
        inLine_ = false;
        if (*p == '\n') {
            ++p;
            onLineEnd(Terminator::CrLf);
        } else {
            onLineEnd(Terminator::Cr);
        }
    }
    while (p != end) {
        const char* lineEnd = FindLineBreak(p, end);
        if (lineEnd != p) {
            onPart(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
            inLine_ = true;
        }
        if (lineEnd == end) {
            return;
        }
        p = lineEnd + 1;
        Terminator terminator = Terminator::Lf;
        if (*lineEnd == '\r') {
            if (p == end) {
                afterCr_ = true;  // the next piece tells CR from CR LF
                return;
            }
            terminator = Terminator::Cr;
            if (*p == '\n') {
                ++p;
                terminator = Terminator::CrLf;
            }
        }
        inLine_ = false;
        onLineEnd(terminator);
    }
}

template <class OnLineEnd>
void LineSplitter::FinishParts(OnLineEnd&& onLineEnd) {
    if (afterCr_) {
        onLineEnd(Terminator::Cr);
    } else if (inLine_) {
        onLineEnd(Terminator::None);
    }
    inLine_ = false;
    afterCr_ = false;
}

template <class OnLine>
void LineSplitter::Feed(std::string_view chunk, OnLine&& onLine) {
    // A line that lies whole in this piece is passed on without a copy.
    std::string_view whole;
    bool haveWhole = false;
    FeedParts(
        chunk,
        [&](std::string_view part) {
            if (carry_.empty()) {
                whole = part;
                haveWhole = true;
            } else {
                carry_.append(part);
            }
        },
        [&](Terminator terminator) {
            if (haveWhole) {
                ReportLine(onLine, whole, terminator);
                haveWhole = false;
            } else {
                ReportLine(onLine, std::string_view(carry_), terminator);
                carry_.clear();
            }
        });
    if (haveWhole) {
        carry_.assign(whole);
    }
}

template <class OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
    FinishParts([&](Terminator terminator) {
        ReportLine(onLine, std::string_view(carry_), terminator);
        carry_.clear();
    });
}

}  // namespace tarnwick
