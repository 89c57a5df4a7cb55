#include "conversion/reverse/fast_print.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "conversion/ascii.h"
#include "conversion/gb18030_alignment.h"
#include "conversion/reverse/java_source.h"
#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {
namespace {

// What follows a tail's last quote: the same in every tail of a row, or the row has no shape.
std::optional<std::string_view> CloseOf(std::span<const std::string_view> tails, char quote) {
    std::optional<std::string_view> close;
    for (std::string_view tail : tails) {
        const std::size_t last = tail.rfind(quote);
        if (last == std::string_view::npos || (close && *close != tail.substr(last + 1))) {
            return std::nullopt;
        }
        close = tail.substr(last + 1);
    }
    return close;
}

// The printer the grammar takes at the start of `head`: the first whose name stands there whole.
const Printer* PrinterAt(std::string_view head, const LiteralRules& rules) {
    for (const Printer& printer : rules.printers) {
        if (head.size() > printer.name.size() &&
            ascii::StartsWith(head, printer.name, rules.printersIgnoreCase) &&
            !ascii::IsNameChar(static_cast<unsigned char>(head[printer.name.size()]))) {
            return &printer;
        }
    }
    return nullptr;
}

// The shape of a statement `head`, literal, one of `tails`, as the grammar reads it, if it is
// one print of one literal.
std::optional<FastShape> ShapeOf(std::string_view head, std::span<const std::string_view> tails,
                                 const LiteralRules& rules) {
    if (head.empty() || tails.empty()) {
        return std::nullopt;
    }
    const auto quote = std::ranges::find(rules.quotes, head.back(), &QuoteRules::quote);
    const Printer* printer = PrinterAt(head, rules);
    if (quote == rules.quotes.end() || printer == nullptr) {
        return std::nullopt;
    }
    // The grammar takes a parenthesis after the name as the call's only where it needs one
    // or the language lets any print have one; blanks after the name only where its lexer has
    // them.
    const std::string_view between =
        head.substr(printer->name.size(), head.size() - 1 - printer->name.size());
    const bool call = between == "(";
    if (call ? !(printer->needsParentheses || printer->parenthesesOptional)
             : printer->needsParentheses ||
                   !(between.empty() ||
                     (between == " " && rules.blanks.find(' ') != std::string_view::npos))) {
        return std::nullopt;
    }
    const std::optional<std::string_view> close = CloseOf(tails, quote->quote);
    if (!close) {
        return std::nullopt;
    }
    // A semicolon ends it; with none, only a line end where that ends statements, since
    // elsewhere the next line could go on with the expression.
    const std::string_view parenthesis = call ? ")" : "";
    const bool ends = *close == std::string(parenthesis) + ";";
    if (!ends && !(*close == parenthesis && rules.lineEndEndsStatements)) {
        return std::nullopt;
    }
    if (!close->empty() && rules.concatenation.find(close->front()) != std::string_view::npos) {
        return std::nullopt;
    }
    return FastShape{head, *close, &*quote, printer, ends};
}

// A block's wanted bytes at a time, each read as LiteralScanner::Next reads it. Each block is
// copied whole to `write` from the first byte not yet written, and again after each escape, so a
// run costs no call; `write` has kPlainSlack bytes of room past what the literal writes. By
// characters, a wanted byte inside a GB18030 character is part of the run, as the scanner steps
// over whole characters.
template <class L, std::size_t N, bool kByCharacter>
std::size_t ReadPlainIn(std::string_view text, std::size_t at, std::size_t most,
                        const Specials& specials, char*& write) {
    static_assert(L::kWidth <= kPlainSlack);
    const QuoteRules& quote = *specials.rules;
    std::array<unsigned char, N> wanted;
    std::copy_n(specials.wanted.bytes.begin(), N, wanted.begin());
    const char* const begin = text.data();
    const char* const whole = begin + text.size();
    const char* const end = begin + std::min(text.size(), at + most);
    const char* from = begin + at;  // the first byte not yet written
    char* out = write;
    // Held here, since every byte written through `out` might otherwise have changed them.
    const char closing = quote.quote;
    const bool doubled = quote.doubledQuote;
    const bool backslash = quote.backslash;
    const short* const plainEscapes = specials.plainEscape.data();
    gb18030::Alignment alignment(from, whole);
    const auto copy = [&] {
        if (static_cast<std::size_t>(whole - from) >= L::kWidth) {
            std::memcpy(out, from, L::kWidth);
        } else {
            std::memcpy(out, from, static_cast<std::size_t>(whole - from));
        }
    };
    for (const char* block = from; block < end; block += L::kWidth) {
        const auto size = static_cast<std::size_t>(end - block);
        std::uint32_t found = 0;
        if (size >= L::kWidth) {
            for (const std::uint32_t mask : L::Equal(block, wanted)) {
                found |= mask;
            }
        } else {
            char padded[L::kWidth] = {};
            std::memcpy(padded, block, size);
            for (const std::uint32_t mask : L::Equal(padded, wanted)) {
                found |= mask;
            }
            found &= (std::uint32_t{1} << size) - 1;
        }
        copy();
        for (; found != 0; found &= found - 1) {
            const char* const special = block + std::countr_zero(found);
            if (special < from) {
                continue;  // the byte after a backslash
            }
            const char c = *special;
            if constexpr (kByCharacter) {
                if (special > begin &&
                    gb18030::MayBeInside(static_cast<unsigned char>(special[-1]),
                                         static_cast<unsigned char>(c)) &&
                    alignment.CharacterHolding(special) != special) {
                    continue;
                }
            }
            out += special - from;
            if (closing != 0 && c == closing) {
                if (doubled && special + 1 < whole && special[1] == closing) {
                    *out++ = closing;
                    from = special + 2;
                    if constexpr (kByCharacter) {
                        alignment.Starts(from);
                    }
                    copy();
                    continue;
                }
                write = out;
                return static_cast<std::size_t>(special + 1 - begin);
            }
            if (c == '\\' && backslash && special + 1 < whole) {
                const short simple = plainEscapes[static_cast<unsigned char>(special[1])];
                if (simple >= 0) {
                    *out++ = static_cast<char>(simple);
                    from = special + 2;
                    if constexpr (kByCharacter) {
                        alignment.Starts(from);
                    }
                    copy();
                    continue;
                }
            }
            write = out;
            return std::string_view::npos;
        }
        const char* const blockEnd = block + std::min(size, L::kWidth);
        if (blockEnd > from) {
            out += blockEnd - from;
            from = blockEnd;
        }
    }
    write = out;
    return std::string_view::npos;
}

// As few comparisons as the quote's wanted bytes need: the places past their count repeat the
// first.
template <class L, bool kByCharacter>
PlainReader PlainReaderBy(const Specials& specials) {
    const std::size_t count = specials.wanted.count;
    return count <= 4   ? &ReadPlainIn<L, 4, kByCharacter>
           : count <= 6 ? &ReadPlainIn<L, 6, kByCharacter>
                        : &ReadPlainIn<L, 8, kByCharacter>;
}

template <class L>
const char* FindPairIn(const char* from, const char* end, const scan::Wanted& first,
                       const scan::Wanted& second) {
    for (; static_cast<std::size_t>(end - from) > L::kWidth; from += L::kWidth) {
        if (const std::uint32_t both =
                scan::Match<L>(from, first) & scan::Match<L>(from + 1, second)) {
            return from + std::countr_zero(both);
        }
    }
    const auto is = [](const scan::Wanted& wanted, char c) {
        return std::find(wanted.bytes.begin(), wanted.bytes.begin() + wanted.count,
                         static_cast<unsigned char>(c)) != wanted.bytes.begin() + wanted.count;
    };
    for (; from < end; ++from) {
        if (is(first, *from) && (from + 1 == end || is(second, from[1]))) {
            return from;
        }
    }
    return end;
}

#if defined(TARNWICK_SCAN_X86)
TARNWICK_SCAN_AVX2 const char* FindPairAvx2(const char* from, const char* end,
                                            const scan::Wanted& first, const scan::Wanted& second) {
    return FindPairIn<scan::Avx2>(from, end, first, second);
}

template <std::size_t N, bool kByCharacter>
TARNWICK_SCAN_AVX2 std::size_t ReadPlainAvx2(std::string_view text, std::size_t at,
                                             std::size_t most, const Specials& specials,
                                             char*& write) {
    return ReadPlainIn<scan::Avx2, N, kByCharacter>(text, at, most, specials, write);
}

template <bool kByCharacter>
PlainReader PlainReaderAvx2(const Specials& specials) {
    const std::size_t count = specials.wanted.count;
    return count <= 4   ? &ReadPlainAvx2<4, kByCharacter>
           : count <= 6 ? &ReadPlainAvx2<6, kByCharacter>
                        : &ReadPlainAvx2<8, kByCharacter>;
}
#endif

}  // namespace

std::vector<FastShape> FastShapesOf(const ScriptForm& form) {
    std::vector<FastShape> shapes;
    const auto add = [&](std::string_view head, std::span<const std::string_view> tails) {
        const std::optional<FastShape> shape = ShapeOf(head, tails, form.reading);
        if (shape && std::ranges::none_of(shapes, [&](const FastShape& known) {
                return known.head == shape->head && known.close == shape->close;
            })) {
            shapes.push_back(*shape);
        }
    };
    for (const ScriptStyle& style : form.styles) {
        for (const Dialect* dialect : {&style.table, &style.exact}) {
            const Tails& t = dialect->tails;
            const std::string_view tails[] = {t.lf, t.cr, t.crLf, t.none};
            add(dialect->head, tails);
            const std::string_view chunkTails[] = {dialect->chunkTail};
            if (!dialect->chunkTail.empty()) {
                add(dialect->chunkHead, chunkTails);
            }
        }
    }
    return shapes;
}

PlainReader PlainReaderFor(const Specials& specials, scan::Level level, bool byCharacter) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return byCharacter ? PlainReaderAvx2<true>(specials) : PlainReaderAvx2<false>(specials);
        case scan::Level::Sse2:
            return byCharacter ? PlainReaderBy<scan::Sse2, true>(specials)
                               : PlainReaderBy<scan::Sse2, false>(specials);
#endif
        default:
            return byCharacter ? PlainReaderBy<scan::Portable, true>(specials)
                               : PlainReaderBy<scan::Portable, false>(specials);
    }
}

const char* FindPair(const char* from, const char* end, const scan::Wanted& first,
                     const scan::Wanted& second, scan::Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return FindPairAvx2(from, end, first, second);
        case scan::Level::Sse2:
            return FindPairIn<scan::Sse2>(from, end, first, second);
#endif
        default:
            return FindPairIn<scan::Portable>(from, end, first, second);
    }
}

bool Reverser::HeadAt(std::string_view head) const {
    const std::size_t size = head.size();
    if (size < 8 || size > 16 || text_.size() - std::min(at_, text_.size()) < size) {
        return At(head);
    }
    // Two words, the second overlapping the first where the head is shorter than both.
    const char* const here = text_.data() + at_;
    std::uint64_t have[2];
    std::uint64_t want[2];
    std::memcpy(&have[0], here, 8);
    std::memcpy(&have[1], here + size - 8, 8);
    std::memcpy(&want[0], head.data(), 8);
    std::memcpy(&want[1], head.data() + size - 8, 8);
    return ((have[0] ^ want[0]) | (have[1] ^ want[1])) == 0;
}

const FastShape* Reverser::FastShapeAt(std::string& text) {
    if (!fastHeadStarts_[Peek()]) {
        return nullptr;
    }
    // A Java constant holds at most three bytes for each of the literal's, so a literal this
    // short is never too long for one.
    const std::size_t most = rules_.longestConstant != 0 ? rules_.longestConstant / 3 : kFlushBytes;
    // The shape read last first: a script's statements are mostly of one.
    for (std::size_t n = 0; n < fastShapes_.size(); ++n) {
        const std::size_t i = n == 0 ? lastShape_ : n == lastShape_ ? 0 : n;
        const FastShape& shape = fastShapes_[i];
        if (!HeadAt(shape.head)) {
            continue;
        }
        lastShape_ = i;
        const std::size_t written = text.size();
        const std::size_t from = at_ + shape.head.size();
        const std::size_t room = std::min(most, text_.size() - from) + kPlainSlack;
        std::size_t closed = kNone;
        text.resize_and_overwrite(written + room, [&](char* data, std::size_t) {
            char* write = data + written;
            closed = fastReaders_[i](text_, from, most, *fastSpecials_[i], write);
            return closed == kNone ? written : static_cast<std::size_t>(write - data);
        });
        if (closed != kNone && AtPlace(closed, shape.close) &&
            (shape.endsStatement || LineEndAt(closed) != 0)) {
            at_ = closed + shape.close.size();
            return &shape;
        }
        text.resize(written);
    }
    return nullptr;
}

void Reverser::EmitAfter(const FastShape& shape) {
    if (!shape.printer->writesAfter.empty()) {
        Emit(shape.printer->writesAfter);
    }
    if (!perlLineEnd_.empty()) {
        Emit(perlLineEnd_);
    }
}

const FastShape* Reverser::FastPrint() {
    if (keepCode_) {
        return nullptr;
    }
    const FastShape* shape = FastShapeAt(*out_);
    if (shape == nullptr) {
        return nullptr;
    }
    EmitAfter(*shape);
    // The statements that follow, each after a line end alone, in this call: Code() would pass
    // that line end and find the next statement's start with no more to do there, so its state
    // after them is as it is after this one. Up to a flush, which Code() makes.
    if (heredocLineEnd_ != kNone || encodingUnnamed_ || asciiOnlyFrom_ != kNone) {
        return shape;
    }
    while (out_->size() < kFlushBytes) {
        const unsigned char c = Peek();
        const std::size_t lineEnd = c == '\n' ? 1 : c == '\r' && Peek(1) == '\n' ? 2 : 0;
        if (lineEnd == 0 || !fastRunHeads_[ByteAt(at_ + lineEnd)]) {
            break;
        }
        const std::size_t before = at_;
        const std::size_t written = out_->size();
        at_ += lineEnd;
        const FastShape* next = FastShapeAt(*out_);
        if (next == nullptr || !next->endsStatement) {
            // Code() passes the line end and reads the statement.
            at_ = before;
            out_->resize(written);
            break;
        }
        shape = next;
        EmitAfter(*shape);
    }
    return shape;
}

bool Reverser::FastKeptPrint() {
    fastText_.clear();
    const FastShape* shape = FastShapeAt(fastText_);
    if (shape != nullptr) {
        // As KeptPrint gives its pieces: the literal's text, then what the printer adds.
        KeptText(fastText_, true);
        KeptText(shape->printer->writesAfter, true);
    }
    return shape != nullptr;
}

}  // namespace tarnwick::reverse
