#include "conversion/reverse/reverser.h"

#include "conversion/characters.h"
#include "conversion/codec.h"
#include "conversion/reverse/java_source.h"

namespace tarnwick::reverse {

void Reverser::AddOnce(scan::Wanted& wanted, unsigned char byte) {
    AddWantedOnce(wanted, byte);
}

void Reverser::AddSpecials(const QuoteRules& quote) {
    specials_.push_back(SpecialsFor(quote, rules_, encoding_));
}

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

LiteralScanner Reverser::ScannerFor(const QuoteRules& quote, std::size_t limit) const {
    return {text_,        &SpecialsOf(quote),         limit, level_, encoding_,
            byCharacter_, rules_.longestConstant != 0};
}

void Reverser::Plain(std::string_view bytes, std::size_t javaBytes) {
    Emit(bytes);
    javaBytes_ += javaBytes;
}

void Reverser::RawCharacter(std::string_view character) {
    Emit(character);
    javaBytes_ += JavaConstantBytes(character, encoding_);
    at_ += character.size();
}

void Reverser::Literal(const QuoteRules& quote, std::size_t opened, std::size_t end) {
    const LiteralScanner scanner = ScannerFor(quote, end == kNone ? text_.size() : end);
    const std::size_t savedEnd = literalEnd_;
    literalEnd_ = scanner.limit;
    for (;;) {
        const LiteralToken token = scanner.Next(at_);
        switch (token.kind) {
            case LiteralTokenKind::Run:
                Plain(text_.substr(token.from, token.to - token.from), token.javaBytes);
                at_ = token.to;
                MaybeFlush();  // a literal may be as long as the whole script
                break;
            case LiteralTokenKind::End:
                if (end == kNone) {
                    Refuse(opened, RefusalKind::UnterminatedString);
                }
                literalEnd_ = savedEnd;
                return;
            case LiteralTokenKind::Quote:
                at_ = token.to;
                literalEnd_ = savedEnd;
                return;
            case LiteralTokenKind::DoubledQuote:
                EmitByte(quote.quote);
                ++javaBytes_;
                at_ = token.to;
                break;
            case LiteralTokenKind::SimpleEscape:
                EmitByte(token.value);
                ++javaBytes_;
                at_ = token.to;
                break;
            case LiteralTokenKind::Escape:
                if (Escape(quote, opened)) {
                    literalEnd_ = savedEnd;
                    return;
                }
                break;
            case LiteralTokenKind::Special:
                SpecialInLiteral(quote, opened);
                break;
        }
    }
}

void Reverser::SpecialInLiteral(const QuoteRules& quote, std::size_t opened) {
    const unsigned char c = Peek();
    if (c == '\r' && rules_.crLfReadAsLf && Peek(1) == '\n' && quote.multiline) {
        if (at_ + 1 == heredocLineEnd_) {
            Refuse(opened);  // a heredoc's body would start inside the literal
        }
        EmitByte('\n');
        at_ += 2;
        return;
    }
    if (c == '\n' || (c == '\r' && rules_.carriageReturnEndsLines)) {
        if (!quote.multiline) {
            Refuse(opened, RefusalKind::UnterminatedString);
        }
        if (at_ == heredocLineEnd_) {
            Refuse(opened);  // a heredoc's body would start inside the literal
        }
        if (quote.normalisesLineEnds && c == '\r') {
            EmitByte('\n');
            at_ += Peek(1) == '\n' ? 2 : 1;
            return;
        }
        EmitByte(static_cast<char>(c));
        ++at_;
        return;
    }
    if (Interpolates(quote.interpolation)) {
        if (quote.interpolation == Interpolation::Php && InterpolatedVariable()) {
            return;
        }
        Refuse(at_);
    }
    if (!rules_.quotedClose.empty() && At(rules_.quotedClose)) {
        Emit(rules_.blockClose);  // the container's own quoting
        javaBytes_ += rules_.blockClose.size();
        at_ += rules_.quotedClose.size();
        return;
    }
    for (std::string_view outside : OutsideLiterals()) {
        if (ascii::StartsWith(Rest(), outside, true)) {
            Refuse(at_);
        }
    }
    const std::size_t length =
        rules_.codePoints ? CharacterLength(text_.substr(0, literalEnd_), at_, encoding_) : 1;
    RefuseEndsLiteral(text_.substr(at_, length));
    RawCharacter(text_.substr(at_, length));
}

void Reverser::RefuseEndsLiteral(std::string_view character) const {
    for (const EncodedChar& e : rules_.endsLiteral) {
        if (!In(e).empty() && character == In(e)) {
            Refuse(at_);
        }
    }
}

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

void Reverser::Named(std::uint32_t code, std::size_t escape) {
    if (rules_.codePoints) {
        Character(code, escape);
        return;
    }
    if (code > 0xFF) {
        Refuse(escape, RefusalKind::NoSuchCharacter);
    }
    EmitByte(static_cast<char>(code));
}

void Reverser::Unicode(std::uint32_t code, std::size_t escape) {
    if (rules_.codePoints) {
        Character(code, escape);
    } else if (!AppendUtf8(code, *out_)) {
        Refuse(escape, RefusalKind::NoSuchCharacter);
    }
}

bool Reverser::ReadHex(std::size_t minDigits, std::size_t maxDigits, std::uint32_t& value) {
    value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && HexValue(Peek()) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
        ++at_;
        ++digits;
    }
    return digits >= minDigits;
}

void Reverser::ReadBraced(std::uint32_t& value, std::size_t escape, bool emptyIsZero) {
    std::size_t digits = 0;
    value = 0;
    bool tooLarge = false;
    bool any = false;
    while (HexValue(Peek()) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
        ++at_;
        any = true;
        // Leading zeros count for nothing: \u{00000000041} is "A".
        if ((value != 0 && ++digits > 8) || value > 0x10FFFF) {
            tooLarge = true;
            value = 0x110000;
        }
    }
    if (!Eat("}") || (!any && !emptyIsZero)) {
        Refuse(escape, RefusalKind::BadEscape);
    }
    if (tooLarge) {
        Refuse(escape, RefusalKind::NoSuchCharacter);
    }
}

std::uint32_t Reverser::JavaUnicode(std::size_t escape) {
    const JavaUnicodeEscape escaped = ReadJavaUnicode(text_, escape);
    if (escaped.refused) {
        Refuse(escape, *escaped.refused);
    }
    at_ = escaped.end;
    return escaped.code;
}

bool Reverser::Escape(const QuoteRules& quote, std::size_t opened) {
    const std::size_t backslash = at_;
    ++at_;
    if (at_ >= literalEnd_) {
        if (literalEnd_ == text_.size()) {
            Refuse(opened, RefusalKind::UnterminatedString);
        }
        if (quote.unknown == UnknownEscape::Kept) {
            EmitByte('\\');
        }
        return false;
    }
    if (rules_.unicodeEscapesBeforeLexing && Peek() == 'u') {
        const std::uint32_t code = JavaUnicode(backslash);
        if (code == static_cast<unsigned char>(quote.quote)) {
            return true;
        }
        if (code == '\n' || code == '\r') {
            Refuse(opened, RefusalKind::UnterminatedString);
        }
        if (code == '\\') {
            // The character after a backslash may be an escape of Java's too: \u005c\u005c.
            if (Peek() == '\\' && Peek(1) == 'u') {
                const std::uint32_t escaped = JavaUnicode(at_);
                const short simple =
                    escaped < 0x80 ? SpecialsOf(quote).simpleEscape[escaped] : short{-1};
                if (simple < 0) {
                    Refuse(backslash, RefusalKind::BadEscape);
                }
                EmitByte(static_cast<char>(simple));
                ++javaBytes_;
                return false;
            }
            return EscapeAfterBackslash(quote, backslash, false);
        }
        Character(code, backslash);
        return false;
    }
    return EscapeAfterBackslash(quote, backslash, true);
}

bool Reverser::EscapeAfterBackslash(const QuoteRules& quote, std::size_t backslash, bool unicode) {
    if (AtEnd()) {
        Refuse(backslash, RefusalKind::UnterminatedString);
    }
    if (quote.backslashJoinsLines) {
        if (const std::size_t end = LineEndAt(at_)) {
            at_ += end;
            return false;
        }
    }
    const char e = static_cast<char>(Peek());
    if (quote.zeroBeforeDigitRefused && e == '0' && IsDigit(Peek(1))) {
        Refuse(backslash, RefusalKind::BadEscape);
    }
    if (const short simple = SpecialsOf(quote).simpleEscape[static_cast<unsigned char>(e)];
        simple >= 0) {
        EmitByte(static_cast<char>(simple));
        ++javaBytes_;
        ++at_;
        return false;
    }
    if (quote.refusedEscapes.find(e) != kNone) {
        Refuse(backslash, quote.interpolation == Interpolation::Perl ? RefusalKind::NotLiteral
                                                                     : RefusalKind::BadEscape);
    }
    if (e == 'x' && quote.hex != HexEscape::None) {
        ++at_;
        std::uint32_t value = 0;
        switch (quote.hex) {
            case HexEscape::TwoDigits:
                if (!ReadHex(2, 2, value)) {
                    Refuse(backslash, RefusalKind::BadEscape);
                }
                Named(value, backslash);
                return false;
            case HexEscape::UpToTwo:
                if (!ReadHex(1, 2, value)) {
                    at_ = backslash + 1;
                    return Unknown(quote);
                }
                Named(value, backslash);
                return false;
            case HexEscape::UpToTwoOrBraced:
                if (Eat("{")) {
                    ReadBraced(value, backslash, true);
                } else {
                    ReadHex(0, 2, value);
                }
                Named(value, backslash);
                return false;
            case HexEscape::None:
                break;
        }
    }
    if (e == 'u' && unicode && (quote.unicodeFour || quote.unicodeBraced)) {
        ++at_;
        std::uint32_t value = 0;
        if (quote.unicodeBraced && Eat("{")) {
            ReadBraced(value, backslash);
            if (IsSurrogate(value)) {
                Refuse(backslash, RefusalKind::NoSuchCharacter);
            }
            Unicode(value, backslash);
            return false;
        }
        if (!quote.unicodeFour) {
            at_ = backslash + 1;
            return Unknown(quote);
        }
        if (!ReadHex(4, 4, value)) {
            Refuse(backslash, RefusalKind::BadEscape);
        }
        if (IsHighSurrogate(value)) {
            std::uint32_t low = 0;
            if (!Eat("\\u") || !ReadHex(4, 4, low) || !IsLowSurrogate(low)) {
                Refuse(backslash, RefusalKind::NoSuchCharacter);  // a lone surrogate
            }
            value = FromSurrogates(value, low);
        } else if (IsSurrogate(value)) {
            Refuse(backslash, RefusalKind::NoSuchCharacter);
        }
        Unicode(value, backslash);
        return false;
    }
    if (e >= '0' && e <= '7' && quote.octal != OctalEscape::None) {
        const std::size_t most = quote.octal == OctalEscape::Greedy || e <= '3' ? 3 : 2;
        std::uint32_t value = 0;
        for (std::size_t digits = 0; digits < most && Peek() >= '0' && Peek() <= '7'; ++digits) {
            value = value * 8 + (Peek() - '0');
            ++at_;
        }
        Named(value, backslash);
        return false;
    }
    if (quote.unknown == UnknownEscape::Refused) {
        Refuse(backslash, RefusalKind::BadEscape);
    }
    return Unknown(quote);
}

bool Reverser::Unknown(const QuoteRules& quote) {
    switch (quote.unknown) {
        case UnknownEscape::Refused:
            Refuse(at_ - 1, RefusalKind::BadEscape);
        case UnknownEscape::Kept:
            EmitByte('\\');
            ++javaBytes_;
            // The character after it is read again on its own: it may be a quote.
            return false;
        case UnknownEscape::Dropped:
            break;
    }
    const std::size_t length =
        rules_.codePoints ? CharacterLength(text_.substr(0, literalEnd_), at_, encoding_) : 1;
    const std::string_view character = text_.substr(at_, length);
    if (std::ranges::any_of(rules_.lineContinuations,
                            [&](const EncodedChar& e) { return In(e) == character; })) {
        at_ += length;
        return false;
    }
    if (character == "\r" && Peek(1) == '\n') {
        RawCharacter("\r\n");
        return false;
    }
    RawCharacter(character);
    return false;
}

}  // namespace tarnwick::reverse
