#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick {

// Splits text fed in pieces of any size into lines: CR LF, a lone CR and a lone LF each end a
// line; a break at the very end adds no empty line after it; an empty text has no lines.
class LineSplitter {
public:
    template <class OnLine>
    void Feed(std::string_view chunk, OnLine&& onLine);

    template <class OnLine>
    void Finish(OnLine&& onLine);

private:
    std::string carry_;  // an unfinished line from earlier chunks
    bool afterCr_ = false;
};

// The first CR or LF in [from, end), or end. Lines are short on the whole, so eight bytes are
// tested at a time in place of a library call per line.
inline const char* FindLineBreak(const char* from, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        // A byte equal to CR or LF becomes zero under one of the xors; the lowest set high bit of
        // `found` marks the first such byte (higher ones may be false, and are not used).
        constexpr std::uint64_t kLow = 0x0101010101010101;
        constexpr std::uint64_t kHigh = 0x8080808080808080;
        for (; end - from >= 8; from += 8) {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            const std::uint64_t lf = word ^ (kLow * '\n');
            const std::uint64_t cr = word ^ (kLow * '\r');
            const std::uint64_t found = (((lf - kLow) & ~lf) | ((cr - kLow) & ~cr)) & kHigh;
            if (found != 0) {
                return from + std::countr_zero(found) / 8;
            }
        }
    }
    while (from != end && *from != '\n' && *from != '\r') {
        ++from;
    }
    return from;
}

template <class OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
    LineSplitter splitter;
    splitter.Feed(text, onLine);
    splitter.Finish(onLine);
}

template <class OnLine>
void LineSplitter::Feed(std::string_view chunk, OnLine&& onLine) {
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (afterCr_ && p != end && *p == '\n') {
        ++p;
    }
    afterCr_ = false;
    while (p != end) {
        const char* lineEnd = FindLineBreak(p, end);
        if (lineEnd == end) {
            carry_.append(p, end);
            return;
        }
        std::string_view piece(p, static_cast<std::size_t>(lineEnd - p));
        if (carry_.empty()) {
            onLine(piece);
        } else {
            carry_.append(piece);
            onLine(std::string_view(carry_));
            carry_.clear();
        }
        p = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (p == end) {
                afterCr_ = true;
            } else if (*p == '\n') {
                ++p;
            }
        }
    }
}

template <class OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
    if (!carry_.empty()) {
        onLine(std::string_view(carry_));
        carry_.clear();
    }
    afterCr_ = false;
}

}  // namespace tarnwick
