#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Statements for a dialect whose escapes each replace one byte, written straight from text that
// comes in pieces: escapes and line breaks are found together a vector at a time, the runs
// between them copied whole, and the buffer grown once per block. Lines are split as
// LineSplitter splits them.
class ByteEscapeWriter {
  public:
    static constexpr std::size_t kMaxEscapes = 6;

    // Whether the writer takes the dialect: one to kMaxEscapes escapes, each from a single byte
    // other than a line break, and short texts.
    static bool Takes(const Dialect& dialect, std::string_view lineEnd);

    ByteEscapeWriter(const Dialect& dialect, std::string_view lineEnd, scan::Level level);

    void Feed(std::string_view text, std::string& out);
    // Ends a line that the text left open.
    void Finish(std::string& out);

    // A short text kept with room to copy it in one fixed-size move.
    struct Piece {
        static constexpr std::size_t kRoom = 32;
        std::array<char, kRoom> padded{};
        std::size_t size = 0;
    };
    // What a found byte becomes: pieces[kBreak] is the tail, line end and the next statement's
    // head; then one piece per escape; last, nothing, for the LF of a CR LF.
    static constexpr std::size_t kBreak = 0, kDropped = kMaxEscapes + 1;
    struct Plan {
        Piece head;
        std::array<Piece, kMaxEscapes + 2> pieces;
        std::array<std::uint8_t, 256> pieceOf{};
        std::array<unsigned char, kMaxEscapes> from{};  // unused places repeat the first
        std::size_t escapeCount = 0;
    };

  private:
    Plan plan_;
    std::string close_;  // tail and line end
    std::size_t worstPerByte_ = 1;
    scan::Level level_;
    bool lineOpen_ = false;
    bool afterCr_ = false;
};

}  // namespace tarnwick
