#pragma once

// The print statements the converter itself writes, read by their bytes: a printer's head as a
// writer row of the form gives it, one literal of runs, doubled quotes and simple escapes, and
// the row's close. Where a statement differs from its shape at any byte, nothing read here
// counts: the grammar reads it from its start. So the statements read here give what the grammar
// gives for them, only sooner.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/byte_scan.h"
#include "conversion/literal_rules.h"
#include "conversion/reverse/literal_scanner.h"
#include "conversion/script_forms.h"

namespace tarnwick::reverse {

struct FastShape {
    std::string_view head;  // the printer's name and what follows it, to the opening quote
    // What follows the closing quote: a call's parenthesis and the semicolon, or nothing where
    // the line end ends the statement.
    std::string_view close;
    const QuoteRules* quote;
    const Printer* printer;
    bool endsStatement;  // the close holds the statement's separator
};

// The shapes of the form's writer rows, in every style and mode, that the grammar reads as one
// print of one literal, as it would read them: a row that is no such statement gives none.
std::vector<FastShape> FastShapesOf(const ScriptForm& form);

// Room past a literal's text that reading it needs at `write`: it copies whole blocks.
constexpr std::size_t kPlainSlack = 64;

// Reads a literal's body from `at` by `specials` up to `most` bytes further, writing what it
// stands for at `write` (which then points past it; there is room for `most` + kPlainSlack
// bytes). Gives the place after its closing quote, or npos at the first byte that only the
// grammar reads, or past `most`; then part of the literal is written.
using PlainReader = std::size_t (*)(std::string_view text, std::size_t at, std::size_t most,
                                    const Specials& specials, char*& write);

// The reader for literals of `specials` at the scan level, by whole characters of GB18030 where
// `byCharacter`.
PlainReader PlainReaderFor(const Specials& specials, scan::Level level, bool byCharacter);

// The first place in [from, end) where a byte of `first` is followed by one of `second`, or
// where the last byte is one of `first`; end if none.
const char* FindPair(const char* from, const char* end, const scan::Wanted& first,
                     const scan::Wanted& second, scan::Level level);

}  // namespace tarnwick::reverse
