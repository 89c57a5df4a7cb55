/*
 * Works out which bytes need a look inside one kind of literal, and finds the runs of plain bytes
 * between them. SpecialsFor puts the same bytes into a search set and a table; on a byte outside
 * the table, LiteralScanner::Next calls Run or, where characters must be stepped over whole,
 * CharacterRun. Either gives a token that stops at the next special byte, at `limit`, or once
 * kFlushBytes are reached, with its size in a Java constant if that is counted.
 */
#include "conversion/reverse/literal_scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion/characters.h"
#include "conversion/reverse/java_source.h"

namespace tarnwick::reverse {

namespace {

// The bytes of `run` whose high bits are all those of `high` (0x80 or 0xF0), eight at a time:
// the extra bytes that a Java constant holds for them.
std::size_t CountLeadBytes(std::string_view run, unsigned char high) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= run.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, run.data() + at, 8);
        std::uint64_t marked = word;
        if (high == 0xF0) {
            // The shifts bring bits 6, 5 and 4 of each byte up to its bit 7, which stays set only
            // if all four were. Bits that spill in from the neighbouring byte land lower and are
            // masked off below. At most eight marks are summed, so the top byte cannot overflow.
            marked = word & (word << 1) & (word << 2) & (word << 3);
        }
        // One in the low bit of each marked byte, summed into the top byte.
        count += static_cast<std::size_t>((((marked & kHighBits) >> 7) * 0x0101010101010101) >> 56);
    }
    for (; at < run.size(); ++at) {
        count += (static_cast<unsigned char>(run[at]) & high) == high ? 1 : 0;
    }
    return count;
}

std::string_view InEncoding(const EncodedChar& e, LineEncoding encoding) {
    return encoding == LineEncoding::Gb18030       ? e.gb18030
           : encoding == LineEncoding::Windows1252 ? e.windows1252
                                                   : e.utf8;
}

}  // namespace

// A byte can be wanted for several reasons, as when two markers start with the same one; it takes
// a single place in the search set.
void AddWantedOnce(scan::Wanted& wanted, unsigned char byte) {
    for (std::size_t i = 0; i < wanted.count; ++i) {
        if (wanted.bytes[i] == byte) {
            return;
        }
    }
    wanted.Add(byte);
}

Specials SpecialsFor(const QuoteRules& quote, const LiteralRules& rules, LineEncoding encoding) {
    scan::Wanted wanted;
    // A zero means that no quote character closes this literal, so a zero byte in the text must
    // not be taken for one.
    if (quote.quote != 0) {
        AddWantedOnce(wanted, static_cast<unsigned char>(quote.quote));
    }
    if (quote.backslash) {
        AddWantedOnce(wanted, '\\');
    }
    AddWantedOnce(wanted, '\n');
    AddWantedOnce(wanted, '\r');
    if (quote.interpolation != Interpolation::None) {
        AddWantedOnce(wanted, '$');
    }
    if (quote.interpolation == Interpolation::Perl) {
        AddWantedOnce(wanted, '@');
    }
    for (std::string_view outside : rules.outsideLiterals) {
        // Only the first byte is wanted: the search stops there and the rest of the marker is left
        // to the reader. front() needs every marker here to be non-empty.
        AddWantedOnce(wanted, static_cast<unsigned char>(outside.front()));
    }
    if (!rules.quotedClose.empty()) {
        AddWantedOnce(wanted, static_cast<unsigned char>(rules.quotedClose.front()));
    }
    for (const EncodedChar& e : rules.endsLiteral) {
        // The character is empty where the encoding has no bytes for it, and then there is nothing
        // to look for.
        if (const std::string_view character = InEncoding(e, encoding); !character.empty()) {
            AddWantedOnce(wanted, static_cast<unsigned char>(character.front()));
        }
    }
    Specials specials{&quote, wanted, {}, {}};
    for (std::size_t i = 0; i < wanted.count; ++i) {
        specials.is[wanted.bytes[i]] = true;
    }
    // -1 marks "no simple escape", since 0 is a real value that an escape may stand for.
    specials.simpleEscape.fill(-1);
    // The string holds pairs, the escape's letter and then its byte: "n" followed by a line feed
    // makes simpleEscape['n'] 10. The casts keep bytes from 0x80 up from turning negative and
    // looking like -1.
    for (std::size_t i = 0; i + 1 < quote.simpleEscapes.size(); i += 2) {
        specials.simpleEscape[static_cast<unsigned char>(quote.simpleEscapes[i])] =
            static_cast<unsigned char>(quote.simpleEscapes[i + 1]);
    }
    specials.plainEscape = specials.simpleEscape;
    for (const unsigned char e : {'0', 'u', '\n', '\r'}) {
        specials.plainEscape[e] = -1;
    }
    return specials;
}

// Next calls this on a byte that is not special and lies before `limit`, so the run is never empty
// and the reading moves on.
LiteralToken LiteralScanner::Run(std::size_t at) const {
    const char* from = text.data() + at;
    const char* end = text.data() + std::min(limit, at + kFlushBytes);
    // A few bytes by table first, as most runs between escapes are short, then the vector
    // search.
    const char* stop = from;
    for (const char* near = std::min(end, from + 32); stop < near; ++stop) {
        if (specials->is[static_cast<unsigned char>(*stop)]) {
            break;
        }
    }
    // True only if the table found nothing in 32 bytes and more are left; a hit, or an end closer
    // than that, has already settled `stop`.
    if (stop == from + 32 && stop < end) {
        stop = scan::Find(stop, end, specials->wanted, level);
    }
    const std::string_view run(from, static_cast<std::size_t>(stop - from));
    LiteralToken token{LiteralTokenKind::Run, at, at + run.size()};
    if (countsConstantBytes) {
        // In UTF-8 a byte from 0xF0 up leads a four-byte character, which a class file holds as
        // two surrogates of three bytes each: 4 + 2 = 6. In Windows-1252 each byte from 0x80 up is
        // counted as 1 + 2 = 3.
        token.constantBytes =
            run.size() +
            2 * CountLeadBytes(run, encoding == LineEncoding::Windows1252 ? 0x80 : 0xF0);
    }
    return token;
}

// Goes character by character because a trail byte can equal a special one: in GB18030 the second
// byte of a character may be 0x5C, the backslash. The last character may reach past kFlushBytes,
// as it is not split.
LiteralToken LiteralScanner::CharacterRun(std::size_t at) const {
    const std::string_view body = text.substr(0, limit);
    const std::size_t end = std::min(limit, at + kFlushBytes);
    LiteralToken token{LiteralTokenKind::Run, at, at};
    // A character of several bytes whose first byte is special may end the literal: it is a
    // token of its own.
    while (token.to < end && !specials->is[static_cast<unsigned char>(text[token.to])]) {
        const std::size_t length = CharacterLength(body, token.to, encoding);
        if (countsConstantBytes) {
            token.constantBytes += JavaConstantBytes(body.substr(token.to, length), encoding);
        }
        token.to += length;
    }
    return token;
}

}  // namespace tarnwick::reverse
