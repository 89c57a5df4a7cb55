#include "conversion/characters.h"
#include "conversion/codec.h"
#include "conversion/reverse/java_source.h"
#include "conversion/reverse/reverser.h"

// Literals and the items made of them, read without refusing: each gives false, and in refusal_
// why, where the reverse cannot know what it writes. The reverse refuses there; kept code keeps
// the piece as code instead, without a refusal thrown and caught.

namespace tarnwick::reverse {

void Reverser::Expression() {
    if (!ReadExpression()) {
        Refuse(refusal_.offset, refusal_.kind);
    }
}

bool Reverser::ReadExpression() {
    const std::size_t start = at_;
    const bool counted = rules_.longestConstant != 0;
    if (counted && constantDepth_++ == 0) {
        constantBytes_ = 0;
    }
    bool text = true;
    bool number = true;  // every item so far gives a number
    for (bool first = true;; first = false) {
        SkipSpace(LineEnds());
        const std::size_t itemAt = at_;
        const unsigned char c = Peek();
        variableIsNumber_ = false;
        if (!ReadItem()) {
            text = false;
            break;
        }
        const bool itemIsNumber =
            IsDigit(c) || (c == '(' ? expressionIsNumber_
                                    : (IsAlpha(c) || c == '_' || c == '$') && variableIsNumber_);
        // Two numbers joined are added.
        if (rules_.joinAddsNumbers && !first && number && itemIsNumber) {
            text = Refusing(itemAt);
            break;
        }
        number = number && itemIsNumber;
        const std::size_t after = at_;
        SkipSpace(LineEnds());
        const unsigned char join = Peek();
        if (AtEnd() || !joins_[join] || Peek(1) == '=' || Peek(1) == join) {
            // A line end there may end the statement (JavaScript inserts its semicolon).
            if (rules_.lineEndSeparates) {
                at_ = after;
            }
            break;
        }
        ++at_;
    }
    expressionIsNumber_ = number;
    if (counted && --constantDepth_ == 0 && text && constantBytes_ > rules_.longestConstant) {
        return Refusing(start, RefusalKind::TooLong);
    }
    return text;
}

bool Reverser::ReadItem() {
    const std::size_t start = at_;
    const unsigned char c = Peek();
    for (const QuoteRules& quote : Quotes()) {
        if (c == static_cast<unsigned char>(quote.quote) && !AtEnd()) {
            ++at_;
            return ReadLiteral(quote, start, kNone);
        }
    }
    if (c == '(') {
        if (depth_ + 1 > kMostNesting) {
            return Refusing(start, RefusalKind::TooDeep);
        }
        ++depth_;
        ++at_;
        bool text = ReadExpression();
        if (text) {
            SkipSpace(LineEnds());
            text = Eat(")") || Refusing(at_);
        }
        --depth_;
        return text;
    }
    if (rules_.quoteLikeOperators && QuoteLike()) {
        return true;
    }
    if (rules_.heredoc != nullptr && c == '<' && Heredoc()) {
        return HeredocBodyText();
    }
    if (!rules_.largestPrintedInteger.empty() && IsDigit(c)) {
        // Where the join adds numbers, kept code keeps them as code.
        return (!(keepCode_ && rules_.joinAddsNumbers) && DecimalInteger()) || Refusing(start);
    }
    for (const NamedText& constant : rules_.constants) {
        if (EatName(constant.name, rules_.constantsIgnoreCase)) {
            Emit(constant.text);
            constantBytes_ += constant.text.size();
            return true;
        }
    }
    if (rules_.characterCodes) {
        const CharacterCall call = ReadCharacterCall();
        if (call.named) {
            if (!call.wellFormed) {
                return Refusing(start);
            }
            if (!call.Exists() || !WriteCharacter(EscapeToken::Kind::Character, call.code)) {
                return Refusing(start, RefusalKind::NoSuchCharacter);
            }
            return true;
        }
    }
    // Kept code records no variables: there a variable is code.
    return (!keepCode_ && VariableItem()) || Refusing(start);
}

bool Reverser::Refusing(std::size_t at, RefusalKind kind) {
    refusal_ = {kind, at};
    return false;
}

bool Reverser::ReadLiteral(const QuoteRules& quote, std::size_t opened, std::size_t end) {
    const LiteralScanner scanner = ScannerFor(quote, end == kNone ? text_.size() : end);
    for (;;) {
        const LiteralToken token = scanner.Next(at_);
        switch (token.kind) {
            case LiteralTokenKind::Run:
                Emit(text_.substr(token.from, token.to - token.from));
                constantBytes_ += token.constantBytes;
                at_ = token.to;
                MaybeFlush();  // a literal may be as long as the whole script
                break;
            case LiteralTokenKind::End:
                return end != kNone || Refusing(opened, RefusalKind::UnterminatedString);
            case LiteralTokenKind::Quote:
                at_ = token.to;
                return true;
            case LiteralTokenKind::DoubledQuote:
                EmitByte(quote.quote);
                ++constantBytes_;
                at_ = token.to;
                break;
            case LiteralTokenKind::SimpleEscape:
                EmitByte(token.value);
                ++constantBytes_;
                at_ = token.to;
                break;
            case LiteralTokenKind::Escape: {
                const std::size_t backslash = at_;
                readUnicodeFirst_ =
                    readUnicodeFirst_ || (rules_.unicodeEscapesBeforeLexing && Peek(1) == 'u');
                const EscapeToken escape = ReadEscape(quote, backslash, opened, scanner.limit);
                switch (escape.kind) {
                    case EscapeToken::Kind::Refused:
                        return Refusing(escape.at, escape.refusal);
                    case EscapeToken::Kind::Closes:
                        at_ = escape.to;
                        return true;
                    case EscapeToken::Kind::Byte:
                        EmitByte(static_cast<char>(escape.value));
                        ++constantBytes_;
                        break;
                    case EscapeToken::Kind::Named:
                    case EscapeToken::Kind::Unicode:
                    case EscapeToken::Kind::Character:
                        if (!WriteCharacter(escape.kind, escape.value)) {
                            return Refusing(backslash, RefusalKind::NoSuchCharacter);
                        }
                        break;
                    case EscapeToken::Kind::Backslash:
                        EmitByte('\\');
                        ++constantBytes_;
                        break;
                    case EscapeToken::Kind::Raw:
                        RawCharacter(text_.substr(escape.from, escape.to - escape.from));
                        break;
                    case EscapeToken::Kind::Nothing:
                        break;
                }
                at_ = escape.to;
                break;
            }
            case LiteralTokenKind::Special:
                if (!ReadSpecial(quote, opened, scanner.limit)) {
                    return false;
                }
                break;
        }
    }
}

void Reverser::RawCharacter(std::string_view character) {
    Emit(character);
    constantBytes_ += JavaConstantBytes(character, encoding_);
}

bool Reverser::ReadSpecial(const QuoteRules& quote, std::size_t opened, std::size_t limit) {
    const unsigned char c = Peek();
    if (c == '\r' && rules_.crLfReadAsLf && Peek(1) == '\n' && quote.multiline) {
        if (at_ + 1 == heredocLineEnd_) {
            return Refusing(opened);  // a heredoc's body would start inside the literal
        }
        EmitByte('\n');
        at_ += 2;
        return true;
    }
    if (c == '\n' || (c == '\r' && rules_.carriageReturnEndsLines)) {
        if (!quote.multiline) {
            return Refusing(opened, RefusalKind::UnterminatedString);
        }
        if (at_ == heredocLineEnd_) {
            return Refusing(opened);
        }
        if (quote.normalisesLineEnds && c == '\r') {
            EmitByte('\n');
            at_ += Peek(1) == '\n' ? 2 : 1;
            return true;
        }
        EmitByte(static_cast<char>(c));
        ++at_;
        return true;
    }
    if (Interpolates(quote.interpolation)) {
        // Kept code records no variables: there an interpolation stays code.
        if (!keepCode_ && InterpolatedVariable(quote.interpolation)) {
            return true;
        }
        return Refusing(at_);
    }
    if (!rules_.quotedClose.empty() && At(rules_.quotedClose)) {
        Emit(rules_.blockClose);  // the container's own quoting
        constantBytes_ += rules_.blockClose.size();
        at_ += rules_.quotedClose.size();
        return true;
    }
    for (std::string_view outside : OutsideLiterals()) {
        if (ascii::StartsWith(Rest(), outside, true)) {
            return Refusing(at_);
        }
    }
    const std::size_t length =
        rules_.codePoints ? CharacterLength(text_.substr(0, limit), at_, encoding_) : 1;
    const std::string_view character = text_.substr(at_, length);
    for (const EncodedChar& e : rules_.endsLiteral) {
        if (!In(e).empty() && character == In(e)) {
            return Refusing(at_);
        }
    }
    RawCharacter(character);
    at_ += character.size();
    return true;
}

bool Reverser::HeredocBodyText() {
    // By value: a variable replayed in the body steps over heredocs of its own.
    const SteppedHeredoc heredoc = steppedHeredoc_;
    const std::size_t saved = at_;
    bool text = true;
    if (heredoc.indentation.empty() && !heredoc.dropsCrBeforeLf) {
        at_ = heredoc.body;
        text = ReadLiteral(*heredoc.quote, heredoc.opened, heredoc.textEnd);
    } else {
        for (std::size_t start = heredoc.body; text && start < heredoc.textEnd;) {
            const Line line = LineAt(start);
            const std::size_t after = std::min(line.after, heredoc.textEnd);
            at_ = start;
            if (!heredoc.indentation.empty() && line.end > start && !Eat(heredoc.indentation)) {
                text = Refusing(start, RefusalKind::WouldNotRun);  // less indented than its end
                break;
            }
            // Perl reads a CR LF in a heredoc as LF.
            const std::size_t cr =
                heredoc.dropsCrBeforeLf ? text_.substr(0, after).find("\r\n", start) : kNone;
            if (cr != kNone) {
                text = ReadLiteral(*heredoc.quote, heredoc.opened, cr);
                at_ = cr + 1;
            }
            text = text && ReadLiteral(*heredoc.quote, heredoc.opened, after);
            start = after;
        }
    }
    at_ = saved;
    return text;
}

bool Reverser::WriteCharacter(EscapeToken::Kind kind, std::uint32_t code) {
    if (rules_.codePoints || kind == EscapeToken::Kind::Character) {
        constantBytes_ += JavaConstantBytes(code);
        return write_(code, *out_);
    }
    if (kind == EscapeToken::Kind::Unicode) {
        return AppendUtf8(code, *out_);
    }
    if (code > 0xFF) {
        return false;
    }
    EmitByte(static_cast<char>(code));
    return true;
}

}  // namespace tarnwick::reverse
