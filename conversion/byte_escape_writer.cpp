#include "conversion/byte_escape_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "conversion/gb18030_alignment.h"

namespace tarnwick {
namespace {

using Plan = ByteEscapeWriter::Plan;
using Piece = ByteEscapeWriter::Piece;
using Candidate = ByteEscapeWriter::Candidate;
constexpr std::size_t kMaxLength = ByteEscapeWriter::kMaxLength;
constexpr std::size_t kMaxStarts = ByteEscapeWriter::kMaxStarts;

// Blocks this large keep the room reserved for the worst case (a block of line breaks only)
// small next to what a block really gives.
constexpr std::size_t kBlockBytes = 1 << 16;

Piece MakePiece(std::string_view text) {
    Piece piece;
    std::ranges::copy(text, piece.padded.begin());
    piece.size = text.size();
    return piece;
}

inline char* Put(char* write, const Piece& piece) {
    std::memcpy(write, piece.padded.data(), Piece::kRoom);
    return write + piece.size;
}

inline char* PutHexByte(char* write, const Piece& prefix, unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    write = Put(write, prefix);
    *write++ = kDigits[byte >> 4];
    *write++ = kDigits[byte & 0xF];
    return write;
}

// The four bytes at `at`, the first lowest.
inline std::uint32_t WordAt(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = std::byteswap(word);
    }
    return word;
}

// What starts at an escape's first byte: an escape's piece and length, no escape, or not yet
// known, where the text so far ends inside the first escape that may still match.
constexpr std::uint8_t kNoEscape = 0xFF, kUndecided = 0xFE;
struct Match {
    std::uint8_t piece;
    std::uint8_t size;
};

// Of the bytes at `at`, `available` belong to the text; four are readable whatever it says.
// After the text's last piece (`final`), what has not matched does not.
inline Match MatchAt(const Plan& plan, const char* at, std::size_t available, bool final) {
    const std::uint32_t word = WordAt(at);
    const std::uint32_t first = word & 0xFF;
    const Candidate* candidate = plan.candidates.data() + plan.firstCandidate[first];
    const Candidate* const end = candidate + plan.candidateCount[first];
    if (available >= kMaxLength) {
        for (; candidate != end; ++candidate) {
            if ((word & candidate->mask) == candidate->bytes) {
                return {candidate->piece, candidate->size};
            }
        }
        return {kNoEscape, 0};
    }
    const std::uint32_t present = (std::uint32_t{1} << (8 * available)) - 1;
    for (; candidate != end; ++candidate) {
        if (((word ^ candidate->bytes) & candidate->mask & present) != 0) {
            continue;
        }
        if (candidate->size <= available) {
            return {candidate->piece, candidate->size};
        }
        if (!final) {
            return {kUndecided, 0};
        }
    }
    return {kNoEscape, 0};
}

// Carried from one vector to the next.
struct Cursor {
    std::size_t skip = 0;  // bytes at the vector's start taken by an escape before it
    bool afterCr = false;
    bool stopped = false;  // at `stop`, where an escape may start that the text does not finish
    std::size_t stop = 0;
    gb18030::Alignment alignment;  // in GB18030 text only
};

// Converts one vector's worth of bytes at `read`, of which the first `size` count and
// `available` belong to the text; the bytes after them up to two widths are readable. Every
// escape and line break becomes its piece (a break also opens the next statement), and the LF
// of a CR LF becomes nothing; a CR whose next byte the text does not hold is a lone one. Where
// every escape is one byte of its own (kOneByteEach), which piece comes from the masks, not
// from the byte, so that the next write does not wait for a load. In GB18030 text (kGb18030) a
// found byte that may lie inside a character is looked at where the text really is (`real`,
// which `read` may be a copy of).
// Where the escapes go in pairs (kPaired) and four bytes after every found one are the text's,
// a found byte's piece is picked from masks and the pair without a branch: one that starts no
// escape becomes an empty piece of no length, so the copy simply goes on from it.
template <class L, std::size_t kStarts, bool kOneByteEach, bool kGb18030 = false,
          bool kPaired = false>
inline char* WriteVector(const Plan& plan, const std::array<unsigned char, kStarts + 2>& wanted,
                         const std::array<std::size_t, kStarts + 4>& sizes,
                         const std::array<std::uint8_t, kStarts + 4>& pieceOf, const char* read,
                         const char* real, std::size_t size, std::size_t available, bool final,
                         Cursor& cursor, char* write) {
    // wanted: the escapes' first bytes, then CR and LF.
    const std::array<std::uint32_t, kStarts + 2> each = L::Equal(read, wanted);
    std::uint32_t starts = 0;
    for (std::size_t i = 0; i < kStarts; ++i) {
        starts |= each[i];
    }
    const std::uint32_t valid = size == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << size) - 1;
    const std::uint32_t cr = each[kStarts] & valid;
    const std::uint32_t lf = each[kStarts + 1];
    const std::uint32_t nextLf =
        available > size && read[size] == '\n' ? std::uint32_t{1} << (size - 1) : 0;
    const std::uint32_t crLf = cr & ((lf >> 1) | nextLf);
    const std::uint32_t dropped = lf & ((cr << 1) | std::uint32_t{cursor.afterCr});
    const std::uint32_t lfBreaks = lf & ~dropped;
    std::uint32_t found = (starts | cr | lf) & valid;
    cursor.afterCr = (crLf >> (size - 1)) & 1;
    std::size_t done = 0;
    if constexpr (!kOneByteEach) {
        found &= ~((std::uint32_t{1} << cursor.skip) - 1);
        done = cursor.skip;
    }
    // A byte found inside a GB18030 character starts no escape: true where it is passed over,
    // or is a trail byte the target language would read byte-wise, which goes in as hex with
    // its lead, the last byte written. The alignment walks from the last start it found or from
    // a byte that surely ends a character, so an escape need not tell it where it ended: a
    // store per escape that cost 5% (measured).
    [[maybe_unused]] const auto insideCharacter = [&](std::size_t at) {
        const char* const here = real + at;
        const auto byte = static_cast<unsigned char>(read[at]);
        if (here == cursor.alignment.Known()) {
            return false;
        }
        if (!gb18030::MayBeInside(static_cast<unsigned char>(here[-1]), byte)) {
            cursor.alignment.Starts(here);  // the next walk starts here
            return false;
        }
        const char* const holder = cursor.alignment.CharacterHolding(here);
        if (holder == here) {
            return false;
        }
        if (holder + 1 == here && plan.hexTrail[byte]) {
            std::memcpy(write, read + done, L::kWidth);
            write += at - done;
            const auto lead = static_cast<unsigned char>(write[-1]);
            write = PutHexByte(write - 1, plan.byteEscape, lead);
            write = PutHexByte(write, plan.byteEscape, byte);
            done = at + 1;
            cursor.alignment.Starts(real + done);
        }
        return true;
    };
    while (found != 0) {
        const auto at = static_cast<std::size_t>(std::countr_zero(found));
        found &= found - 1;
        std::size_t piece = ByteEscapeWriter::kBreak;
        std::size_t pieceSize = 0;
        std::size_t length = 1;
        if constexpr (kOneByteEach) {
            // Places: 0 an LF break, 1.. the escapes, then the dropped LF, a lone CR and a CR
            // LF. Unused escape places repeat the first, so the lowest place that matches is
            // taken.
            std::size_t which = kStarts + 1;
            for (std::size_t i = kStarts; i-- > 0;) {
                which = (each[i] >> at) & 1 ? i + 1 : which;
            }
            which = (lfBreaks >> at) & 1 ? 0 : which;
            which = (cr >> at) & 1 ? kStarts + 2 + ((crLf >> at) & 1) : which;
            piece = pieceOf[which];
            pieceSize = sizes[which];
        } else {
            if (at < done) {
                continue;  // inside an escape already written
            }
            if constexpr (kPaired) {
                const auto byte = static_cast<unsigned char>(read[at]);
                if constexpr (kGb18030) {
                    // A quote or a '<' is never a later byte of a character.
                    if (gb18030::MayBeLater(static_cast<unsigned char>(read[at])) &&
                        insideCharacter(at)) {
                        continue;
                    }
                }
                const std::uint32_t word = WordAt(read + at);
                const std::array<Candidate, 2>& pair = plan.pairs[byte];
                const bool second = (word & pair[1].mask) == pair[1].bytes;
                const bool first = (word & pair[0].mask) == pair[0].bytes;
                piece = second ? pair[1].piece : ByteEscapeWriter::kDropped;
                length = second ? pair[1].size : 0;
                piece = first ? pair[0].piece : piece;
                length = first ? pair[0].size : length;
                const bool lfBreak = (lfBreaks >> at) & 1;
                const bool droppedLf = (dropped >> at) & 1;
                const bool isCr = (cr >> at) & 1;
                piece = lfBreak ? ByteEscapeWriter::kBreak : piece;
                piece = droppedLf ? ByteEscapeWriter::kDropped : piece;
                piece = isCr ? ByteEscapeWriter::kBreakCr + ((crLf >> at) & 1) : piece;
                length = lfBreak || droppedLf || isCr ? 1 : length;
            } else if ((cr >> at) & 1) {
                piece =
                    (crLf >> at) & 1 ? ByteEscapeWriter::kBreakCrLf : ByteEscapeWriter::kBreakCr;
            } else if ((lfBreaks >> at) & 1) {
                piece = ByteEscapeWriter::kBreak;
            } else if ((lf >> at) & 1) {
                piece = ByteEscapeWriter::kDropped;
            } else {
                if constexpr (kGb18030) {
                    // A quote or a '<' is never a later byte of a character.
                    if (gb18030::MayBeLater(static_cast<unsigned char>(read[at])) &&
                        insideCharacter(at)) {
                        continue;
                    }
                }
                const auto byte = static_cast<unsigned char>(read[at]);
                const Match match = plan.alone[byte] != 0
                                        ? Match{plan.alone[byte], 1}
                                        : MatchAt(plan, read + at, available - at, final);
                if (match.piece == kNoEscape) {
                    continue;
                }
                if (match.piece == kUndecided) {
                    cursor.stopped = true;
                    cursor.stop = at;
                    cursor.afterCr = false;
                    size = at;
                    break;
                }
                piece = match.piece;
                length = match.size;
            }
            pieceSize = plan.pieces[piece].size;
        }
        std::memcpy(write, read + done, L::kWidth);
        write += at - done;
        std::memcpy(write, plan.pieces[piece].padded.data(), Piece::kRoom);
        write += pieceSize;
        done = at + length;
    }
    cursor.skip = 0;
    if (done > size) {
        cursor.skip = done - size;
        return write;
    }
    std::memcpy(write, read + done, L::kWidth);
    return write + (size - done);
}

// Converts [read, end), looking as far as textEnd for escapes that start before end, and
// returns where it stopped: past end where an escape runs over it, before end where the text
// may still finish an escape. In GB18030 text read starts a character.
template <class L, std::size_t kStarts, bool kOneByteEach, bool kGb18030 = false,
          bool kPaired = false>
const char* WriteBlock(const Plan& plan, const char* read, const char* end, const char* textEnd,
                       bool final, bool& afterCr, char*& write) {
    // Held in registers, not read through plan, which the writes might alias.
    std::array<unsigned char, kStarts + 2> wanted;
    std::copy_n(plan.starts.begin(), kStarts, wanted.begin());
    wanted[kStarts] = '\r';
    wanted[kStarts + 1] = '\n';
    std::array<std::size_t, kStarts + 4> sizes;
    std::array<std::uint8_t, kStarts + 4> pieceOf;
    for (std::size_t i = 0; i <= kStarts; ++i) {
        pieceOf[i] = static_cast<std::uint8_t>(i);
    }
    pieceOf[kStarts + 1] = ByteEscapeWriter::kDropped;
    pieceOf[kStarts + 2] = ByteEscapeWriter::kBreakCr;
    pieceOf[kStarts + 3] = ByteEscapeWriter::kBreakCrLf;
    for (std::size_t i = 0; i < kStarts + 4; ++i) {
        sizes[i] = plan.pieces[pieceOf[i]].size;
    }
    Cursor cursor{.afterCr = afterCr, .alignment = gb18030::Alignment(read, textEnd)};
    const auto left = [](const char* from, const char* to) {
        return static_cast<std::size_t>(to - from);
    };
    for (; left(read, end) >= 2 * L::kWidth; read += L::kWidth) {
        write = WriteVector<L, kStarts, kOneByteEach, kGb18030, kPaired>(
            plan, wanted, sizes, pieceOf, read, read, L::kWidth, left(read, textEnd), final, cursor,
            write);
    }
    // The last vectors are read from a copy, so nothing past the text is touched; it holds the
    // bytes an escape that starts before end may take after it.
    char tail[3 * L::kWidth] = {};
    std::memcpy(tail, read, left(read, end) + std::min(kMaxLength - 1, left(end, textEnd)));
    for (const char* at = tail; read < end; at += L::kWidth) {
        const std::size_t size = std::min(L::kWidth, left(read, end));
        write = WriteVector<L, kStarts, kOneByteEach, kGb18030>(plan, wanted, sizes, pieceOf, at,
                                                                read, size, left(read, textEnd),
                                                                final, cursor, write);
        if (cursor.stopped) {
            afterCr = false;
            return read + cursor.stop;
        }
        read += size;
    }
    afterCr = cursor.afterCr;
    return read + cursor.skip;
}

template <class L, std::size_t kStarts>
const char* WriteBlockWith(const Plan& plan, const char* read, const char* end, const char* textEnd,
                           bool final, bool& afterCr, char*& write) {
    if (plan.gb18030) {
        // A vector of 32 GB18030 bytes went slower with the selects (measured): its branches
        // are kept.
        return plan.paired && L::kWidth < 32 ? WriteBlock<L, kStarts, false, true, true>(
                                                   plan, read, end, textEnd, final, afterCr, write)
                                             : WriteBlock<L, kStarts, false, true>(
                                                   plan, read, end, textEnd, final, afterCr, write);
    }
    if (!plan.oneByteEach) {
        // With a byte's lone escape read from a table, the branches beat the selects but in
        // vectors of 16 (measured).
        return plan.paired && L::kWidth == 16
                   ? WriteBlock<L, kStarts, false, false, true>(plan, read, end, textEnd, final,
                                                                afterCr, write)
                   : WriteBlock<L, kStarts, false>(plan, read, end, textEnd, final, afterCr, write);
    }
    // The table mode has one escape: worth a loop of its own.
    return plan.startCount == 1
               ? WriteBlock<L, 1, true>(plan, read, end, textEnd, final, afterCr, write)
               : WriteBlock<L, kStarts, true>(plan, read, end, textEnd, final, afterCr, write);
}

// Each byte searched for costs a compare per vector, so the exact modes' usual four get a loop
// of their own.
template <class L>
const char* WriteBlockAt(const Plan& plan, const char* read, const char* end, const char* textEnd,
                         bool final, bool& afterCr, char*& write) {
    constexpr std::size_t kUsualStarts = 4;
    return plan.startCount <= kUsualStarts
               ? WriteBlockWith<L, kUsualStarts>(plan, read, end, textEnd, final, afterCr, write)
               : WriteBlockWith<L, kMaxStarts>(plan, read, end, textEnd, final, afterCr, write);
}

#if defined(TARNWICK_SCAN_X86)
TARNWICK_SCAN_AVX2 const char* WriteBlockAvx2(const Plan& plan, const char* read, const char* end,
                                              const char* textEnd, bool final, bool& afterCr,
                                              char*& write) {
    return WriteBlockAt<scan::Avx2>(plan, read, end, textEnd, final, afterCr, write);
}
#endif

const char* WriteBlockAt(scan::Level level, const Plan& plan, const char* read, const char* end,
                         const char* textEnd, bool final, bool& afterCr, char*& write) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return WriteBlockAvx2(plan, read, end, textEnd, final, afterCr, write);
        case scan::Level::Sse2:
            return WriteBlockAt<scan::Sse2>(plan, read, end, textEnd, final, afterCr, write);
#endif
        default:
            return WriteBlockAt<scan::Portable>(plan, read, end, textEnd, final, afterCr, write);
    }
}

std::size_t FirstBytes(std::span<const Escape> escapes, std::array<unsigned char, 256>* count) {
    std::array<unsigned char, 256> seen{};
    std::size_t different = 0;
    for (const Escape& escape : escapes) {
        const auto first = static_cast<unsigned char>(escape.from.front());
        different += seen[first]++ == 0 ? 1 : 0;
    }
    if (count != nullptr) {
        *count = seen;
    }
    return different;
}

// The trail bytes that put a GB18030 character in hex and start no escape: they are searched
// for too.
std::string HexTrailsOnly(const Dialect& dialect, std::span<const Escape> escapes) {
    std::array<unsigned char, 256> starts{};
    FirstBytes(escapes, &starts);
    std::string only;
    for (const char trail : dialect.gb18030TrailBytes) {
        if (starts[static_cast<unsigned char>(trail)] == 0 &&
            only.find(trail) == std::string::npos) {
            only.push_back(trail);
        }
    }
    return only;
}

// Whether `text` is whole GB18030 characters, however it is followed.
bool WholeCharacters(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        if (gb18030::MayLengthen(at, end)) {
            return false;
        }
        at += gb18030::Length(at, end);
    }
    return true;
}

}  // namespace

bool ByteEscapeWriter::Takes(const Dialect& dialect, std::span<const Escape> escapes,
                             std::string_view lineEnd, bool gb18030) {
    const auto fits = [](const Escape& escape) {
        return !escape.from.empty() && escape.from.size() <= kMaxLength &&
               escape.from.find_first_of("\r\n") == std::string_view::npos &&
               escape.to.size() <= Piece::kRoom;
    };
    const Tails& tails = dialect.tails;
    const std::size_t longestTail =
        std::max({tails.lf.size(), tails.cr.size(), tails.crLf.size(), tails.none.size()});
    const bool fitting = !escapes.empty() && escapes.size() <= kMaxEscapes &&
                         std::ranges::all_of(escapes, fits) &&
                         FirstBytes(escapes, nullptr) <= kMaxStarts &&
                         longestTail + lineEnd.size() + dialect.head.size() <= Piece::kRoom;
    if (!fitting || !gb18030) {
        return fitting;
    }
    const auto ascii = [](char trail) {
        return static_cast<unsigned char>(trail) >= 0x40 &&
               static_cast<unsigned char>(trail) <= 0x7E;
    };
    return std::ranges::all_of(escapes, [](const Escape& e) { return WholeCharacters(e.from); }) &&
           std::ranges::all_of(dialect.gb18030TrailBytes, ascii) &&
           FirstBytes(escapes, nullptr) + HexTrailsOnly(dialect, escapes).size() <= kMaxStarts &&
           (dialect.gb18030TrailBytes.empty() ||
            (!dialect.byteEscape.empty() && dialect.byteEscape.size() + 2 <= Piece::kRoom));
}

ByteEscapeWriter::ByteEscapeWriter(const Dialect& dialect, std::span<const Escape> escapes,
                                   std::string_view lineEnd, scan::Level level, bool gb18030)
    : close_(std::string(dialect.tails.none).append(lineEnd)), level_(level) {
    if (!Takes(dialect, escapes, lineEnd, gb18030)) {
        throw std::invalid_argument("a dialect that the byte escape writer does not take");
    }
    plan_.head = MakePiece(dialect.head);
    const auto breakPiece = [&](std::string_view tail) {
        return MakePiece(std::string(tail).append(lineEnd).append(dialect.head));
    };
    plan_.pieces[kBreak] = breakPiece(dialect.tails.lf);
    plan_.pieces[kBreakCr] = breakPiece(dialect.tails.cr);
    plan_.pieces[kBreakCrLf] = breakPiece(dialect.tails.crLf);
    worstPerByte_ = std::max(
        {plan_.pieces[kBreak].size, plan_.pieces[kBreakCr].size, plan_.pieces[kBreakCrLf].size});
    std::array<unsigned char, 256> perFirst{};
    plan_.startCount = FirstBytes(escapes, &perFirst);
    plan_.starts.fill(static_cast<unsigned char>(escapes.front().from.front()));
    // Candidates are grouped by first byte, each group in the order the escapes are tried;
    // starts in the order their first escapes come.
    std::array<bool, 256> placed{};
    std::size_t start = 0;
    std::size_t next = 0;
    for (const Escape& escape : escapes) {
        const auto first = static_cast<unsigned char>(escape.from.front());
        if (placed[first]) {
            continue;
        }
        placed[first] = true;
        plan_.starts[start++] = first;
        plan_.firstCandidate[first] = static_cast<std::uint8_t>(next);
        for (std::size_t i = 0; i < escapes.size(); ++i) {
            const std::string_view from = escapes[i].from;
            if (static_cast<unsigned char>(from.front()) != first) {
                continue;
            }
            Candidate& candidate = plan_.candidates[next++];
            for (std::size_t b = 0; b < from.size(); ++b) {
                candidate.bytes |= std::uint32_t{static_cast<unsigned char>(from[b])} << (8 * b);
                candidate.mask |= std::uint32_t{0xFF} << (8 * b);
            }
            candidate.size = static_cast<std::uint8_t>(from.size());
            candidate.piece = static_cast<std::uint8_t>(i + 1);
            ++plan_.candidateCount[first];
        }
        const Candidate& only = plan_.candidates[plan_.firstCandidate[first]];
        if (plan_.candidateCount[first] == 1 && only.size == 1) {
            plan_.alone[first] = only.piece;
        }
    }
    plan_.paired = std::ranges::all_of(perFirst, [](unsigned char n) { return n <= 2; });
    for (std::array<Candidate, 2>& pair : plan_.pairs) {
        pair.fill(Candidate{.bytes = 1, .mask = 0});  // never matches
        pair[0].piece = pair[1].piece = kDropped;
    }
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const std::size_t count = std::min<std::size_t>(plan_.candidateCount[byte], 2);
        std::copy_n(plan_.candidates.begin() + plan_.firstCandidate[byte], count,
                    plan_.pairs[byte].begin());
    }
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        plan_.pieces[i + 1] = MakePiece(escapes[i].to);
        worstPerByte_ = std::max(worstPerByte_, escapes[i].to.size());
        const auto first = static_cast<unsigned char>(escapes[i].from.front());
        plan_.oneByteEach =
            plan_.oneByteEach && escapes[i].from.size() == 1 && perFirst[first] == 1;
    }
    if (gb18030) {
        // A found byte may be inside a character: the loop that checks each one.
        plan_.gb18030 = true;
        plan_.oneByteEach = false;
        for (const char trail : HexTrailsOnly(dialect, escapes)) {
            plan_.starts[start++] = static_cast<unsigned char>(trail);
        }
        plan_.startCount = start;
        for (const char trail : dialect.gb18030TrailBytes) {
            plan_.hexTrail[static_cast<unsigned char>(trail)] = true;
        }
        plan_.byteEscape = MakePiece(dialect.byteEscape);
        worstPerByte_ = std::max(worstPerByte_, dialect.byteEscape.size() + 2);
    }
}

const char* ByteEscapeWriter::Write(const char* from, const char* end, const char* textEnd,
                                    bool final, std::string& out) {
    if (afterCr_ && *from == '\n') {
        ++from;
    }
    afterCr_ = false;
    if (from == end) {
        return end;
    }
    // A statement is opened at the start of each line, its head written with the break before
    // it; one left open by the block's last break is taken back below.
    const std::size_t room =
        (static_cast<std::size_t>(end - from) + kMaxLength) * worstPerByte_ + 2 * Piece::kRoom + 64;
    const std::size_t start = out.size();
    const char* stop = end;
    out.resize_and_overwrite(start + room, [&](char* data, std::size_t) {
        char* write = data + start;
        if (!lineOpen_) {
            write = Put(write, plan_.head);
        }
        stop = WriteBlockAt(level_, plan_, from, end, textEnd, final, afterCr_, write);
        if (stop == from) {
            return start;
        }
        const char last = stop[-1];
        lineOpen_ = last != '\n' && last != '\r';
        if (!lineOpen_) {
            write -= plan_.head.size;
        }
        return static_cast<std::size_t>(write - data);
    });
    return stop;
}

void ByteEscapeWriter::Feed(std::string_view text, std::string& out) {
    if (text.empty()) {
        return;
    }
    if (heldSize_ != 0) {
        // The held bytes are decided with the first few of this piece.
        std::array<char, 2 * kMaxLength> joined{};
        const std::size_t taken = std::min(text.size(), kMaxLength - 1);
        std::copy_n(held_.begin(), heldSize_, joined.begin());
        std::copy_n(text.begin(), taken, joined.begin() + heldSize_);
        const std::size_t size = heldSize_ + taken;
        const char* const begin = joined.data();
        // In GB18030 the held bytes end where a character does, which may be in this piece.
        const char* cut = plan_.gb18030
                              ? gb18030::CharacterCut(begin, begin + size, begin + size, false)
                              : begin + heldSize_;
        if (cut == begin + size && cut > begin + heldSize_ && cut[-1] == '\r') {
            --cut;  // what follows this CR is not here yet
        }
        const auto used =
            cut == begin
                ? std::size_t{0}
                : static_cast<std::size_t>(Write(begin, cut, begin + size, false, out) - begin);
        if (used < heldSize_) {  // the piece was too short to decide
            heldSize_ = size - used;
            std::copy_n(joined.begin() + used, heldSize_, held_.begin());
            return;
        }
        text.remove_prefix(used - heldSize_);
        heldSize_ = 0;
    }
    const char* at = text.data();
    const char* const end = at + text.size();
    // A CR at the end is held until the next byte tells whether it ends a CR LF.
    const char* const decided = end[-1] == '\r' ? end - 1 : end;
    while (at < decided) {
        const char* blockEnd = at + std::min(kBlockBytes, static_cast<std::size_t>(decided - at));
        if (plan_.gb18030) {
            // Held back, a character's lead is never handed out before its trail decides it.
            blockEnd = gb18030::CharacterCut(at, blockEnd, end, false);
        }
        const char* const stop = blockEnd == at ? at : Write(at, blockEnd, end, false, out);
        if (stop < blockEnd || stop == at) {
            heldSize_ = static_cast<std::size_t>(end - stop);
            std::copy(stop, end, held_.begin());
            return;
        }
        at = stop;
    }
    if (at < end) {
        heldSize_ = static_cast<std::size_t>(end - at);
        std::copy(at, end, held_.begin());
    }
}

void ByteEscapeWriter::Finish(std::string& out) {
    if (heldSize_ != 0) {
        const char* held = held_.data();
        Write(held, held + heldSize_, held + heldSize_, true, out);
        heldSize_ = 0;
    }
    if (lineOpen_) {
        out.append(close_);
    }
    lineOpen_ = false;
    afterCr_ = false;
}

}  // namespace tarnwick
