#include "conversion/reverse/reverser.h"

#include "conversion/characters.h"
#include "conversion/codec.h"
#include "conversion/reverse/java_source.h"

namespace tarnwick::reverse {

void Reverser::AddOnce(scan::Wanted& wanted, unsigned char byte) {
    AddWantedOnce(wanted, byte);
}

// Uses rules_ and encoding_ as they are at this call, so both must be settled first. The entry
// keeps the address of `quote`, which must stay in place as long as the entry is used.
void Reverser::AddSpecials(const QuoteRules& quote) {
    specials_.push_back(SpecialsFor(quote, rules_, encoding_));
}

// The entry is found by the address of the rules, not by their content: an equal copy of a
// QuoteRules is not found and ends in the refusal below.
const Specials& Reverser::SpecialsOf(const QuoteRules& quote) const {
    for (const Specials& specials : specials_) {
        if (specials.rules == &quote) {
            return specials;
        }
    }
    // A quote whose specials nobody worked out would be read by another quote's rules: refused
    // rather than read wrong.
    Refuse(at_, RefusalKind::NotModelled);
}

// The scanner points at the entry inside specials_, so that entry must not move or go while the
// scanner is in use.
LiteralScanner Reverser::ScannerFor(const QuoteRules& quote, std::size_t limit) const {
    return {text_,        &SpecialsOf(quote),         limit, level_, encoding_,
            byCharacter_, rules_.longestConstant != 0};
}

// ReadLiteral reports a failure by its result and leaves the place and the kind in refusal_, from
// which the refusal is made here.
void Reverser::Literal(const QuoteRules& quote, std::size_t opened, std::size_t end) {
    if (!ReadLiteral(quote, opened, end)) {
        Refuse(refusal_.offset, refusal_.kind);
    }
}

// Judges the byte at at_, with one byte ahead and, for PHP, one behind, so at_ must stand on the
// possible sigil itself. For PHP the "$" of " $5" gives false, while that of "{$5" gives true.
bool Reverser::Interpolates(Interpolation interpolation) const {
    const unsigned char c = Peek();
    const unsigned char next = Peek(1);
    switch (interpolation) {
        case Interpolation::None:
            return false;
        case Interpolation::Template:
            return c == '$' && next == '{';
        case Interpolation::Php:
            // Variable names may hold any byte above 0x7f.
            // "{$" starts an expression whatever follows.
            return c == '$' && (IsAlpha(next) || next == '_' || next == '{' || next >= 0x80 ||
                                (at_ > 0 && ByteAt(at_ - 1) == '{'));
        case Interpolation::Perl:
            // Nearly everything after a "$" is some variable; "@" starts an array's name
            // ("'" is the old package separator).
            return c == '$' || (c == '@' && (IsAlpha(next) || IsDigit(next) || next == '_' ||
                                             next == '{' || next == '$' || next == ':' ||
                                             next == '\'' || next == '+' || next == '-'));
    }
    return false;
}

namespace {

// Up to `most` hex digits from `at`: their value and where they end.
std::pair<std::uint32_t, std::size_t> HexDigits(std::string_view text, std::size_t at,
                                                std::size_t most) {
    // With no digit at all the result is {0, at}, so callers tell a missing number from a zero by
    // the end alone. "4a2" with `most` 2 gives 0x4a and leaves the "2".
    std::uint32_t value = 0;
    std::size_t end = at;
    while (end - at < most && end < text.size() &&
           HexValue(static_cast<unsigned char>(text[end])) >= 0) {
        value = value * 16 +
                static_cast<std::uint32_t>(HexValue(static_cast<unsigned char>(text[end])));
        ++end;
    }
    return {value, end};
}

}  // namespace

EscapeToken Reverser::ReadEscape(const QuoteRules& quote, std::size_t backslash, std::size_t opened,
                                 std::size_t limit) const {
    using Kind = EscapeToken::Kind;
    const std::size_t at = backslash + 1;
    // The backslash is the last byte of the body. At the end of the whole text the literal was
    // never closed; where `limit` falls earlier, the body just ends, and the backslash stands only
    // if unknown escapes are kept.
    if (at >= limit) {
        if (limit == text_.size()) {
            return Refusal(opened, RefusalKind::UnterminatedString);
        }
        return {quote.unknown == UnknownEscape::Kept ? Kind::Backslash : Kind::Nothing, at};
    }
    if (!rules_.unicodeEscapesBeforeLexing || ByteAt(at) != 'u') {
        return EscapeAfterBackslash(quote, backslash, at, true, limit);
    }
    const JavaUnicodeEscape first = ReadJavaUnicode(text_, backslash);
    if (first.refused) {
        return Refusal(backslash, *first.refused);
    }
    if (first.code == static_cast<unsigned char>(quote.quote)) {
        return {Kind::Closes, first.end};
    }
    if (first.code == '\n' || first.code == '\r') {
        return Refusal(opened, RefusalKind::UnterminatedString);
    }
    if (first.code != '\\') {
        return {Kind::Character, first.end, first.code};
    }
    // The character after a backslash may be an escape of Java's too: \u005c\u005c.
    if (ByteAt(first.end) != '\\' || ByteAt(first.end + 1) != 'u') {
        return EscapeAfterBackslash(quote, backslash, first.end, false, limit);
    }
    const JavaUnicodeEscape second = ReadJavaUnicode(text_, first.end);
    if (second.refused) {
        return Refusal(first.end, *second.refused);
    }
    const short simple =
        second.code < 0x80 ? SpecialsOf(quote).simpleEscape[second.code] : short{-1};
    if (simple < 0) {
        return Refusal(backslash, RefusalKind::BadEscape);
    }
    return {Kind::Byte, second.end, static_cast<std::uint32_t>(simple)};
}

EscapeToken Reverser::EscapeAfterBackslash(const QuoteRules& quote, std::size_t backslash,
                                           std::size_t at, bool unicode, std::size_t limit) const {
    using Kind = EscapeToken::Kind;
    if (at >= text_.size()) {
        return Refusal(backslash, RefusalKind::UnterminatedString);
    }
    if (quote.backslashJoinsLines) {
        if (const std::size_t end = LineEndAt(at)) {
            return {Kind::Nothing, at + end};
        }
    }
    const char e = static_cast<char>(ByteAt(at));
    if (quote.zeroBeforeDigitRefused && e == '0' && IsDigit(ByteAt(at + 1))) {
        return Refusal(backslash, RefusalKind::BadEscape);
    }
    if (const short simple = SpecialsOf(quote).simpleEscape[static_cast<unsigned char>(e)];
        simple >= 0) {
        return {Kind::Byte, at + 1, static_cast<std::uint32_t>(simple)};
    }
    if (quote.refusedEscapes.find(e) != kNone) {
        return Refusal(backslash, quote.interpolation == Interpolation::Perl
                                      ? RefusalKind::NotLiteral
                                      : RefusalKind::BadEscape);
    }
    if (e == 'x' && quote.hex != HexEscape::None) {
        const std::size_t digits = at + 1;
        switch (quote.hex) {
            case HexEscape::TwoDigits: {
                const auto [value, end] = HexDigits(text_, digits, 2);
                if (end - digits < 2) {
                    return Refusal(backslash, RefusalKind::BadEscape);
                }
                return {Kind::Named, end, value};
            }
            case HexEscape::UpToTwo: {
                const auto [value, end] = HexDigits(text_, digits, 2);
                if (end == digits) {
                    // No digit follows, as in \xg, so the "x" goes by the rule for unknown
                    // escapes.
                    return Unknown(quote, backslash + 1, limit);
                }
                return {Kind::Named, end, value};
            }
            case HexEscape::UpToTwoOrBraced:
                if (ByteAt(digits) == '{') {
                    return Braced(backslash, digits + 1, Kind::Named, true);
                }
                {
                    // There is no minimum here: \x without a digit is the value 0, just as \x{}
                    // is.
                    const auto [value, end] = HexDigits(text_, digits, 2);
                    return {Kind::Named, end, value};
                }
            case HexEscape::None:
                break;
        }
    }
    if (e == 'u' && unicode && (quote.unicodeFour || quote.unicodeBraced)) {
        const std::size_t digits = at + 1;
        if (quote.unicodeBraced && ByteAt(digits) == '{') {
            const EscapeToken braced = Braced(backslash, digits + 1, Kind::Unicode, false);
            if (braced.kind != Kind::Refused && IsSurrogate(braced.value)) {
                return Refusal(backslash, RefusalKind::NoSuchCharacter);
            }
            return braced;
        }
        if (!quote.unicodeFour) {
            return Unknown(quote, backslash + 1, limit);
        }
        auto [value, end] = HexDigits(text_, digits, 4);
        if (end - digits < 4) {
            return Refusal(backslash, RefusalKind::BadEscape);
        }
        if (IsHighSurrogate(value)) {
            const auto [low, lowEnd] = ByteAt(end) == '\\' && ByteAt(end + 1) == 'u'
                                           ? HexDigits(text_, end + 2, 4)
                                           : std::pair<std::uint32_t, std::size_t>{0, end};
            if (lowEnd - end != 6 || !IsLowSurrogate(low)) {
                return Refusal(backslash, RefusalKind::NoSuchCharacter);  // a lone surrogate
            }
            value = FromSurrogates(value, low);
            end = lowEnd;
        } else if (IsSurrogate(value)) {
            return Refusal(backslash, RefusalKind::NoSuchCharacter);
        }
        return {Kind::Unicode, end, value};
    }
    if (e >= '0' && e <= '7' && quote.octal != OctalEscape::None) {
        // Three digits that start with 4 or more pass 255, so they are taken only under Greedy:
        // there \477 is 319, elsewhere it is 39 (\47) followed by a plain "7".
        const std::size_t most = quote.octal == OctalEscape::Greedy || e <= '3' ? 3 : 2;
        std::uint32_t value = 0;
        std::size_t end = at;
        for (; end - at < most && ByteAt(end) >= '0' && ByteAt(end) <= '7'; ++end) {
            value = value * 8 + (ByteAt(end) - '0');
        }
        return {Kind::Named, end, value};
    }
    if (quote.unknown == UnknownEscape::Refused) {
        return Refusal(backslash, RefusalKind::BadEscape);
    }
    return Unknown(quote, at, limit);
}

// `at` is just past the "{". The number of digits is not limited, and `emptyIsZero` decides
// whether {} is 0 or an error.
EscapeToken Reverser::Braced(std::size_t backslash, std::size_t at, EscapeToken::Kind kind,
                             bool emptyIsZero) const {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    bool tooLarge = false;
    bool any = false;
    std::size_t end = at;
    for (; HexValue(ByteAt(end)) >= 0; ++end) {
        value = value * 16 + static_cast<std::uint32_t>(HexValue(ByteAt(end)));
        any = true;
        // Leading zeros count for nothing: \u{00000000041} is "A".
        if ((value != 0 && ++digits > 8) || value > 0x10FFFF) {
            tooLarge = true;
            // Pinned just past the last code point, so that a long run of digits cannot wrap
            // around to a valid value: the next digit makes at least 0x1100000, which is pinned
            // again.
            value = 0x110000;
        }
    }
    // Tested before `tooLarge`, so a missing brace is a bad escape however large the number is.
    if (ByteAt(end) != '}' || end >= text_.size() || (!any && !emptyIsZero)) {
        return Refusal(backslash, RefusalKind::BadEscape);
    }
    if (tooLarge) {
        return Refusal(backslash, RefusalKind::NoSuchCharacter);
    }
    return {kind, end + 1, value};
}

EscapeToken Reverser::Unknown(const QuoteRules& quote, std::size_t at, std::size_t limit) const {
    using Kind = EscapeToken::Kind;
    switch (quote.unknown) {
        case UnknownEscape::Refused:
            return Refusal(at - 1, RefusalKind::BadEscape);
        case UnknownEscape::Kept:
            // The character after it is read again on its own: it may be a quote.
            return {Kind::Backslash, at};
        case UnknownEscape::Dropped:
            break;
    }
    // A character of several bytes is taken whole, and measured in the text cut at `limit` so that
    // bytes past the body do not count towards it.
    const std::size_t length =
        rules_.codePoints ? CharacterLength(text_.substr(0, limit), at, encoding_) : 1;
    const std::string_view character = text_.substr(at, length);
    // A backslash before one of these characters joins two lines, so both vanish from the value.
    if (std::ranges::any_of(rules_.lineContinuations,
                            [&](const EncodedChar& e) { return In(e) == character; })) {
        return {Kind::Nothing, at + length};
    }
    // "\r\n" is passed as one; taking the "\r" alone would leave the "\n" to be met as a line end
    // of its own.
    if (character == "\r" && ByteAt(at + 1) == '\n') {
        return {Kind::Raw, at + 2, 0, at};
    }
    return {Kind::Raw, at + character.size(), 0, at};
}

}  // namespace tarnwick::reverse
