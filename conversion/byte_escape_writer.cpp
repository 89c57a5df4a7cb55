#include "conversion/byte_escape_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tarnwick {
namespace {

using Plan = ByteEscapeWriter::Plan;
using Piece = ByteEscapeWriter::Piece;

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

// Converts one vector's worth of bytes at `read`, of which the first `size` count; the bytes
// after them up to two widths are readable. Every escape and line break becomes its piece (a
// break also opens the next statement), and the LF of a CR LF becomes nothing. Which piece comes
// from the masks, not from the byte, so that the next write does not wait for a load.
template <class L, std::size_t kEscapes>
inline char* WriteVector(const Plan& plan, const std::array<unsigned char, kEscapes + 2>& wanted,
                         const std::array<std::size_t, kEscapes + 2>& sizes, const char* read,
                         std::size_t size, bool& afterCr, char* write) {
    // wanted: the escapes' bytes, then CR and LF.
    const std::array<std::uint32_t, kEscapes + 2> each = L::Equal(read, wanted);
    std::uint32_t escapes = 0;
    for (std::size_t i = 0; i < kEscapes; ++i) {
        escapes |= each[i];
    }
    const std::uint32_t valid = size == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << size) - 1;
    const std::uint32_t cr = each[kEscapes] & valid;
    const std::uint32_t lf = each[kEscapes + 1];
    const std::uint32_t dropped = lf & ((cr << 1) | std::uint32_t{afterCr});
    const std::uint32_t breaks = cr | (lf & ~dropped);
    std::uint32_t found = (escapes | cr | lf) & valid;
    afterCr = (cr >> (size - 1)) & 1;
    std::size_t done = 0;
    while (found != 0) {
        const auto at = static_cast<std::size_t>(std::countr_zero(found));
        found &= found - 1;
        std::memcpy(write, read + done, L::kWidth);
        write += at - done;
        // Places: 0 a break, 1.. the escapes, kEscapes + 1 the dropped LF. Unused escape
        // places repeat the first, so the lowest place that matches is taken.
        std::size_t which = kEscapes + 1;
        for (std::size_t i = kEscapes; i-- > 0;) {
            which = (each[i] >> at) & 1 ? i + 1 : which;
        }
        which = (breaks >> at) & 1 ? 0 : which;
        const Piece& piece =
            plan.pieces[which == kEscapes + 1 ? ByteEscapeWriter::kDropped : which];
        std::memcpy(write, piece.padded.data(), Piece::kRoom);
        write += sizes[which];
        done = at + 1;
    }
    std::memcpy(write, read + done, L::kWidth);
    return write + (size - done);
}

template <class L, std::size_t kEscapes>
char* WriteBlock(const Plan& plan, const char* read, const char* end, bool& afterCr, char* write) {
    // Held in registers, not read through plan, which the writes might alias.
    std::array<unsigned char, kEscapes + 2> wanted;
    std::copy_n(plan.from.begin(), kEscapes, wanted.begin());
    wanted[kEscapes] = '\r';
    wanted[kEscapes + 1] = '\n';
    std::array<std::size_t, kEscapes + 2> sizes;
    for (std::size_t i = 0; i <= kEscapes; ++i) {
        sizes[i] = plan.pieces[i].size;
    }
    sizes[kEscapes + 1] = 0;
    for (; static_cast<std::size_t>(end - read) >= 2 * L::kWidth; read += L::kWidth) {
        write = WriteVector<L, kEscapes>(plan, wanted, sizes, read, L::kWidth, afterCr, write);
    }
    // The last vectors are read from a copy, so nothing past the text is touched.
    char tail[3 * L::kWidth] = {};
    std::memcpy(tail, read, static_cast<std::size_t>(end - read));
    for (const char* at = tail; read != end; at += L::kWidth) {
        const std::size_t size = std::min<std::size_t>(L::kWidth, end - read);
        write = WriteVector<L, kEscapes>(plan, wanted, sizes, at, size, afterCr, write);
        read += size;
    }
    return write;
}

template <class L>
char* WriteBlockAt(const Plan& plan, const char* read, const char* end, bool& afterCr,
                   char* write) {
    // The table mode has one escape: worth a loop of its own.
    return plan.escapeCount == 1
               ? WriteBlock<L, 1>(plan, read, end, afterCr, write)
               : WriteBlock<L, ByteEscapeWriter::kMaxEscapes>(plan, read, end, afterCr, write);
}

#if defined(TARNWICK_SCAN_X86)
TARNWICK_SCAN_AVX2 char* WriteBlockAvx2(const Plan& plan, const char* read, const char* end,
                                        bool& afterCr, char* write) {
    return WriteBlockAt<scan::Avx2>(plan, read, end, afterCr, write);
}
#endif

char* WriteBlockAt(scan::Level level, const Plan& plan, const char* read, const char* end,
                   bool& afterCr, char* write) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return WriteBlockAvx2(plan, read, end, afterCr, write);
        case scan::Level::Sse2:
            return WriteBlockAt<scan::Sse2>(plan, read, end, afterCr, write);
#endif
        default:
            return WriteBlockAt<scan::Portable>(plan, read, end, afterCr, write);
    }
}

}  // namespace

bool ByteEscapeWriter::Takes(const Dialect& dialect, std::string_view lineEnd) {
    const auto oneByte = [](const Escape& escape) {
        return escape.from.size() == 1 && escape.from != "\r" && escape.from != "\n" &&
               escape.to.size() <= Piece::kRoom;
    };
    return !dialect.escapes.empty() && dialect.escapes.size() <= kMaxEscapes &&
           std::ranges::all_of(dialect.escapes, oneByte) &&
           dialect.tail.size() + lineEnd.size() + dialect.head.size() <= Piece::kRoom;
}

ByteEscapeWriter::ByteEscapeWriter(const Dialect& dialect, std::string_view lineEnd,
                                   scan::Level level)
    : close_(std::string(dialect.tail).append(lineEnd)), level_(level) {
    if (!Takes(dialect, lineEnd)) {
        throw std::invalid_argument("a dialect that the byte escape writer does not take");
    }
    plan_.head = MakePiece(dialect.head);
    plan_.pieces[kBreak] = MakePiece(close_ + std::string(dialect.head));
    plan_.pieceOf['\r'] = plan_.pieceOf['\n'] = kBreak;
    plan_.escapeCount = dialect.escapes.size();
    plan_.from.fill(static_cast<unsigned char>(dialect.escapes.front().from.front()));
    for (std::size_t i = 0; i < dialect.escapes.size(); ++i) {
        const Escape& escape = dialect.escapes[i];
        plan_.from[i] = static_cast<unsigned char>(escape.from.front());
        plan_.pieces[i + 1] = MakePiece(escape.to);
        plan_.pieceOf[plan_.from[i]] = static_cast<std::uint8_t>(i + 1);
        worstPerByte_ = std::max(worstPerByte_, escape.to.size());
    }
    worstPerByte_ = std::max(worstPerByte_, plan_.pieces[kBreak].size);
}

void ByteEscapeWriter::Feed(std::string_view text, std::string& out) {
    for (std::size_t at = 0; at < text.size(); at += kBlockBytes) {
        std::string_view block = text.substr(at, kBlockBytes);
        if (afterCr_ && block.front() == '\n') {
            block.remove_prefix(1);
        }
        afterCr_ = false;
        if (block.empty()) {
            continue;
        }
        // A statement is opened at the start of each line, its head written with the break
        // before it; one left open by the block's last break is taken back below.
        const std::size_t room = block.size() * worstPerByte_ + 2 * Piece::kRoom + 64;
        const std::size_t start = out.size();
        out.resize_and_overwrite(start + room, [&](char* data, std::size_t) {
            char* write = data + start;
            if (!lineOpen_) {
                write = Put(write, plan_.head);
            }
            write = WriteBlockAt(level_, plan_, block.data(), block.data() + block.size(), afterCr_,
                                 write);
            const char last = block.back();
            lineOpen_ = last != '\n' && last != '\r';
            if (!lineOpen_) {
                write -= plan_.head.size;
            }
            return static_cast<std::size_t>(write - data);
        });
    }
}

void ByteEscapeWriter::Finish(std::string& out) {
    if (lineOpen_) {
        out.append(close_);
    }
    lineOpen_ = false;
    afterCr_ = false;
}

}  // namespace tarnwick
