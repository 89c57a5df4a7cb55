#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Statements for a dialect whose escapes are matched byte by byte, written straight from text
// that comes in pieces: escape starts and line breaks are found together a vector at a time,
// the runs between them copied whole, and the buffer grown once per block. An escape of several
// bytes cut by a piece's end is held back until the next piece decides it. Lines are split as
// LineSplitter splits them; long lines are never cut. In GB18030 text an escape matches only
// where a character starts, and the pieces and blocks are cut between characters.
class ByteEscapeWriter {
  public:
    static constexpr std::size_t kMaxEscapes = 12;
    static constexpr std::size_t kMaxStarts = 6;  // different first bytes
    static constexpr std::size_t kMaxLength = 4;  // bytes one escape replaces

    // Whether the writer takes these escapes (in the order they are tried) with the dialect's
    // head and tail: none holds a line break, and the texts are short. The dialect's cutting
    // of long lines is left to the caller. For GB18030 text each escape must be whole
    // characters, and the dialect's trail bytes that go in as hex are ASCII.
    static bool Takes(const Dialect& dialect, std::span<const Escape> escapes,
                      std::string_view lineEnd, bool gb18030 = false);

    ByteEscapeWriter(const Dialect& dialect, std::span<const Escape> escapes,
                     std::string_view lineEnd, scan::Level level, bool gb18030 = false);

    void Feed(std::string_view text, std::string& out);
    // Ends a line that the text left open.
    void Finish(std::string& out);
    // Whether bytes are held for the next piece: the start of an escape, or a CR that may
    // be a CR LF.
    bool Holding() const { return heldSize_ != 0; }

    // A short text kept with room to copy it in one fixed-size move.
    struct Piece {
        static constexpr std::size_t kRoom = 32;
        std::array<char, kRoom> padded{};
        std::size_t size = 0;
    };
    // One escape as bytes in a little-endian word, compared under a mask.
    struct Candidate {
        std::uint32_t bytes = 0;
        std::uint32_t mask = 0;
        std::uint8_t size = 0;
        std::uint8_t piece = 0;
    };
    // What a found byte becomes: pieces[kBreak] is the tail for an LF, line end and the next
    // statement's head; then one piece per escape; then nothing, for the LF of a CR LF; then
    // the breaks of a lone CR and of a CR LF.
    static constexpr std::size_t kBreak = 0, kDropped = kMaxEscapes + 1, kBreakCr = kMaxEscapes + 2,
                                 kBreakCrLf = kMaxEscapes + 3;
    struct Plan {
        Piece head;
        std::array<Piece, kMaxEscapes + 4> pieces;
        std::array<unsigned char, kMaxStarts> starts{};  // unused places repeat the first
        std::size_t startCount = 0;
        // Where every escape is one byte and has a byte of its own, the piece follows from
        // which start matched; otherwise the candidates for a first byte are tried in turn.
        bool oneByteEach = true;
        std::array<Candidate, kMaxEscapes> candidates;
        std::array<std::uint8_t, 256> firstCandidate{};
        std::array<std::uint8_t, 256> candidateCount{};
        // The piece of a byte whose only escape is that byte alone, else 0.
        std::array<std::uint8_t, 256> alone{};
        // Where no first byte has more than two escapes: its candidates by first byte, padded
        // with ones that never match, so that a found byte's piece is picked without a branch.
        bool paired = false;
        std::array<std::array<Candidate, 2>, 256> pairs{};
        // GB18030: escapes match at character starts only, and a two-byte character whose
        // second byte is one of `hexTrail` is written as two bytes in hex, each after byteEscape.
        bool gb18030 = false;
        std::array<bool, 256> hexTrail{};
        Piece byteEscape;
    };

  private:
    const char* Write(const char* from, const char* end, const char* textEnd, bool final,
                      std::string& out);

    Plan plan_;
    std::string close_;  // the tail of a last line without a break, and line end
    std::size_t worstPerByte_ = 1;
    scan::Level level_;
    bool lineOpen_ = false;
    bool afterCr_ = false;
    // The start of an escape, or in GB18030 of a character, that the text may yet finish.
    std::array<char, kMaxLength> held_{};
    std::size_t heldSize_ = 0;
};

}  // namespace tarnwick
