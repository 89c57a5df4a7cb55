#pragma once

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
    // The next CR and LF are looked up once each and kept, so CR-only text stays linear.
    const char* nextLf = nullptr;
    const char* nextCr = nullptr;
    auto find = [end](const char* from, char c) {
        const void* hit = std::char_traits<char>::find(from, static_cast<std::size_t>(end - from), c);
        return hit ? static_cast<const char*>(hit) : end;
    };
    while (p != end) {
        if (nextLf == nullptr || nextLf < p) {
            nextLf = find(p, '\n');
        }
        if (nextCr == nullptr || nextCr < p) {
            nextCr = find(p, '\r');
        }
        const char* lineEnd = nextLf < nextCr ? nextLf : nextCr;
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
