#include "conversion/reverse/fast_print.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "conversion/ascii.h"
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

// A block's wanted bytes at a time, each read as LiteralScanner::Next reads it; the runs between
// them are added whole.
template <class L>
std::size_t ReadPlainIn(std::string_view text, std::size_t at, std::size_t most,
                        const Specials& specials, std::string& out) {
    const QuoteRules& quote = *specials.rules;
    const char* const begin = text.data();
    const char* const whole = begin + text.size();
    const char* const end = begin + std::min(text.size(), at + most);
    const char* from = begin + at;  // the first byte not yet added
    for (const char* block = from; block < end; block += L::kWidth) {
        const auto size = static_cast<std::size_t>(end - block);
        std::uint32_t found = size >= L::kWidth ? scan::Match<L>(block, specials.wanted)
                                                : scan::MatchShort<L>(block, size, specials.wanted);
        if (from > block) {  // an escape took the block's first byte
            found &= ~static_cast<std::uint32_t>((std::uint64_t{1} << (from - block)) - 1);
        }
        for (; found != 0; found &= found - 1) {
            const char* const special = block + std::countr_zero(found);
            if (special < from) {
                continue;  // the byte after a backslash
            }
            out.append(from, static_cast<std::size_t>(special - from));
            const char c = *special;
            if (quote.quote != 0 && c == quote.quote) {
                if (quote.doubledQuote && special + 1 < whole && special[1] == quote.quote) {
                    out.push_back(quote.quote);
                    from = special + 2;
                    continue;
                }
                return static_cast<std::size_t>(special + 1 - begin);
            }
            if (c == '\\' && quote.backslash && special + 1 < whole) {
                const auto e = static_cast<unsigned char>(special[1]);
                const short simple = specials.simpleEscape[e];
                if (simple >= 0 && e != '0' && e != 'u' && e != '\n' && e != '\r') {
                    out.push_back(static_cast<char>(simple));
                    from = special + 2;
                    continue;
                }
            }
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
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

TARNWICK_SCAN_AVX2 std::size_t ReadPlainAvx2(std::string_view text, std::size_t at,
                                             std::size_t most, const Specials& specials,
                                             std::string& out) {
    return ReadPlainIn<scan::Avx2>(text, at, most, specials, out);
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

std::size_t ReadPlainLiteral(std::string_view text, std::size_t at, std::size_t most,
                             const Specials& specials, scan::Level level, std::string& out) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return ReadPlainAvx2(text, at, most, specials, out);
        case scan::Level::Sse2:
            return ReadPlainIn<scan::Sse2>(text, at, most, specials, out);
#endif
        default:
            return ReadPlainIn<scan::Portable>(text, at, most, specials, out);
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

const FastShape* Reverser::FastShapeAt(std::string& text) {
    if (!fastHeadStarts_[Peek()]) {
        return nullptr;
    }
    // A Java constant holds at most three bytes for each of the literal's, so a literal this
    // short is never too long for one.
    const std::size_t most = rules_.longestConstant != 0 ? rules_.longestConstant / 3 : kFlushBytes;
    for (std::size_t i = 0; i < fastShapes_.size(); ++i) {
        const FastShape& shape = fastShapes_[i];
        if (!At(shape.head)) {
            continue;
        }
        const std::size_t written = text.size();
        const std::size_t closed =
            ReadPlainLiteral(text_, at_ + shape.head.size(), most, *fastSpecials_[i], level_, text);
        if (closed != kNone && text_.substr(closed).starts_with(shape.close) &&
            (shape.endsStatement || LineEndAt(closed) != 0)) {
            at_ = closed + shape.close.size();
            return &shape;
        }
        text.resize(written);
    }
    return nullptr;
}

const FastShape* Reverser::FastPrint() {
    const FastShape* shape = keepCode_ ? nullptr : FastShapeAt(*out_);
    if (shape != nullptr) {
        Emit(shape->printer->writesAfter);
        Emit(perlLineEnd_);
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
