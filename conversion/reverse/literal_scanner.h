#pragma once

// The tokens of a literal's body: runs of bytes that stand for themselves, found by the byte
// search, and the single places where the grammar has to look, each read by the quote's rules.

#include <array>
#include <cstddef>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/codec.h"
#include "conversion/literal_rules.h"
#include "conversion/script_forms.h"

namespace tarnwick::reverse {

// Runs are cut at this length, so that a long literal is written as it is read.
constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

// The bytes inside one kind of literal that need a look: as a search and as a table.
struct Specials {
    const QuoteRules* rules;
    scan::Wanted wanted;
    std::array<bool, 256> is{};
    std::array<short, 256> simpleEscape{};  // the byte a simple escape stands for, or -1
    // The same for the simple escapes that stand for one byte whatever follows them (Next):
    // not \0, which may start an octal escape, \u, Java's own, or a joined line end.
    std::array<short, 256> plainEscape{};
};

void AddWantedOnce(scan::Wanted& wanted, unsigned char byte);

// The bytes that a literal of `quote` cannot pass over unread, by the language's rules, in the
// script's encoding.
Specials SpecialsFor(const QuoteRules& quote, const LiteralRules& rules, LineEncoding encoding);

enum class LiteralTokenKind {
    Run,           // bytes that stand for themselves
    End,           // the body's end, reached without a closing quote
    Quote,         // the closing quote
    DoubledQuote,  // two quotes that stand for one
    SimpleEscape,  // a backslash and a byte, standing for `value`
    Escape,        // any other backslash, read by the grammar
    Special,       // one other byte that the grammar reads: a line end, a sigil, a marker's start
};

struct LiteralToken {
    LiteralTokenKind kind;
    std::size_t from;
    std::size_t to;
    char value = 0;                 // what a simple escape stands for
    std::size_t constantBytes = 0;  // a run's length as a Java class file's constant holds it
};

// The scanner's whole state: the body up to `limit`, read by one quote's rules.
struct LiteralScanner {
    std::string_view text;
    const Specials* specials;
    std::size_t limit;
    scan::Level level;
    LineEncoding encoding;
    bool byCharacter;  // steps over whole characters, so that no trail byte is taken for one
    bool countsConstantBytes;

    LiteralToken Next(std::size_t at) const;

  private:
    LiteralToken Run(std::size_t at) const;
    LiteralToken CharacterRun(std::size_t at) const;
};

inline LiteralToken LiteralScanner::Next(std::size_t at) const {
    if (at >= limit) {
        return {LiteralTokenKind::End, at, at};
    }
    const auto c = static_cast<unsigned char>(text[at]);
    if (!specials->is[c]) {
        return byCharacter ? CharacterRun(at) : Run(at);
    }
    const QuoteRules& quote = *specials->rules;
    if (quote.quote != 0 && c == static_cast<unsigned char>(quote.quote)) {
        if (quote.doubledQuote && at + 1 < text.size() && text[at + 1] == quote.quote) {
            return {LiteralTokenKind::DoubledQuote, at, at + 2};
        }
        return {LiteralTokenKind::Quote, at, at + 1};
    }
    if (c == '\\' && quote.backslash) {
        // Only the escapes that stand for one byte whatever follows are read here; \0 may start
        // an octal escape, \u Java's own, and a line end may be joined.
        if (at + 1 < limit) {
            const auto e = static_cast<unsigned char>(text[at + 1]);
            const short simple = specials->simpleEscape[e];
            if (simple >= 0 && e != '0' && e != 'u' && e != '\n' && e != '\r') {
                return {LiteralTokenKind::SimpleEscape, at, at + 2, static_cast<char>(simple)};
            }
        }
        return {LiteralTokenKind::Escape, at, at + 1};
    }
    return {LiteralTokenKind::Special, at, at + 1};
}

}  // namespace tarnwick::reverse
