#include "conversion/reverse/reverser.h"

#include <utility>

#include "conversion/characters.h"

namespace tarnwick::reverse {

namespace {

// The UTF-16 units of `text`, and whether one of its characters lies past U+FFFF: four bytes
// in UTF-8, and those of GB18030's four that start at 0x90.
std::pair<std::size_t, bool> Utf16Units(std::string_view text, LineEncoding encoding) {
    std::size_t units = 0;
    bool astral = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharacterLength(text, at, encoding);
        const bool pair = length == 4 && (encoding == LineEncoding::Utf8 ||
                                          static_cast<unsigned char>(text[at]) >= 0x90);
        units += pair ? 2 : 1;
        astral = astral || pair;
        at += length;
    }
    return {units, astral};
}

}  // namespace

void Reverser::Template() {
    std::size_t pieceFrom = at_;
    std::size_t shrunk = 0;  // the units fewer that the piece's quoted markers write
    const auto endPiece = [&](std::size_t next) {
        const std::size_t most = rules_.textWrittenByUnitsUpTo;
        // Four bytes a unit at most, so a longer piece needs no decoding.
        if (most != 0 && !keepCode_ && at_ - pieceFrom <= 4 * most + shrunk) {
            const auto [units, astral] =
                Utf16Units(text_.substr(pieceFrom, at_ - pieceFrom), encoding_);
            if (astral && units - shrunk <= most) {
                Refuse(pieceFrom, RefusalKind::NotModelled);
            }
        }
        pieceFrom = next;
        shrunk = 0;
    };
    for (;;) {
        const char* from = text_.data() + at_;
        const char* end = text_.data() + text_.size();
        const char* stop = scan::Find(from, end, markerStarts_, level_);
        const std::string_view run(from, static_cast<std::size_t>(stop - from));
        at_ = static_cast<std::size_t>(stop - text_.data());
        const TextMarker* marker = AtEnd() ? nullptr : MarkerAt();
        // Text as it stands, within its piece; kept code copies the marker as it stands anyway.
        if (marker != nullptr && marker->expressionsRead && expressionsIgnored_ && !keepCode_) {
            marker = nullptr;
        }
        // Jasper cuts template text before each "<" and at each marker, and drops a piece of
        // white space only when trimming.
        const bool endsPiece =
            AtEnd() || ((marker != nullptr || Peek() == '<') &&
                        (marker == nullptr || marker->action != TextAction::Writes));
        if (keepCode_) {
            KeptText(run, false);
        } else if (!(trimWhitespace_ && afterMarker_ && endsPiece &&
                     run.find_first_not_of(" \t\r\n\v\f\x1c\x1d\x1e\x1f") ==
                         std::string_view::npos)) {
            Emit(run);
            afterMarker_ = afterMarker_ && run.empty();
        }
        MaybeFlush();
        if (endsPiece) {
            endPiece(at_);
        }
        if (AtEnd()) {
            return;
        }
        if (marker == nullptr) {
            if (rules_.serverElementsRefused && !keepCode_ && ServerElementAt()) {
                Refuse(at_, RefusalKind::NotModelled);
            }
            if (keepCode_) {
                KeptText(text_.substr(at_, 1), false);
            } else {
                EmitByte(static_cast<char>(Peek()));
            }
            ++at_;
            afterMarker_ = false;
            continue;
        }
        afterMarker_ = true;
        const std::size_t opened = at_;
        at_ += marker->open.size();
        if (keepCode_ && KeptMarker(*marker, opened)) {
            continue;
        }
        switch (marker->action) {
            case TextAction::Writes:
                Emit(marker->writes);
                shrunk += marker->open.size() - marker->writes.size();
                afterMarker_ = false;  // inside a piece of text
                break;
            case TextAction::Expression:
                ExpressionLiteral(opened);
                break;
            case TextAction::Refuse:
                // The classes that Tarnwick's exact Jsp declares, each called in turn.
                if (rules_.frameLinesAmongCode && FrameLineAt(opened)) {
                    Code(opened);
                    break;
                }
                Refuse(opened);
            case TextAction::Skip:
            case TextAction::Directive: {
                const std::size_t close = text_.find(marker->close, at_);
                if (close == kNone) {
                    Refuse(opened, RefusalKind::UnclosedComment);
                }
                if (marker->action == TextAction::Directive) {
                    Directive(opened, close);
                }
                at_ = close + marker->close.size();
                break;
            }
            case TextAction::Code:
                lineStart_ = false;
                Code(opened);
                break;
            case TextAction::Echo:
                Echo(opened);
                break;
        }
        if (marker->action != TextAction::Writes) {
            pieceFrom = at_;
        }
    }
}

bool Reverser::FrameLineAt(std::size_t at) const {
    if (!MayBeFrameLineAt(at)) {
        return false;
    }
    const std::size_t end = LineEndFrom(at);
    return IsFrameLine(form_, ascii::Trimmed(text_.substr(at, end - at)));
}

const TextMarker* Reverser::MarkerAt() const {
    // The first match wins, so an opening that is the start of a longer one must stand after it in
    // the table. With blankAfter, an opening <?php matches in "<?php echo" and at the end of the
    // text, but not in "<?phpx".
    for (const TextMarker& marker : rules_.textMarkers) {
        if (ascii::StartsWith(Rest(), marker.open, true)) {
            const unsigned char after = Peek(marker.open.size());
            if (!marker.blankAfter || at_ + marker.open.size() >= text_.size() || IsBlank(after) ||
                after == '\r' || after == '\n') {
                return &marker;
            }
        }
    }
    return nullptr;
}

bool Reverser::EatClose() {
    if (!Eat(rules_.blockClose)) {
        return false;
    }
    if (rules_.closeTakesLineEnd) {
        at_ += LineEndAt(at_);
    }
    return true;
}

void Reverser::ExpressionLiteral(std::size_t opened) {
    const auto skipSpace = [&] {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n') {
            ++at_;
        }
    };
    skipSpace();
    const unsigned char quote = Peek();
    if (quote != '"' && quote != '\'') {
        Refuse(opened);
    }
    ++at_;
    for (;;) {
        if (AtEnd()) {
            Refuse(opened, RefusalKind::UnterminatedString);
        }
        const unsigned char c = Peek();
        if (c == quote) {
            ++at_;
            break;
        }
        if (c == '\\') {
            // Only the quotes and the backslash are escaped; any other escape fails the page.
            const unsigned char escaped = Peek(1);
            if (escaped != '"' && escaped != '\'' && escaped != '\\') {
                Refuse(at_, RefusalKind::BadEscape);
            }
            EmitByte(static_cast<char>(escaped));
            at_ += 2;
            continue;
        }
        // The page's directives are found before its expressions are: one inside a literal
        // would be taken for the page's.
        if (c == '<' && Peek(1) == '%') {
            Refuse(at_, RefusalKind::NotModelled);
        }
        // Whole characters: a GB18030 character may end in the backslash's byte.
        const std::size_t length = c < 0x80 ? 1 : CharacterLength(text_, at_, encoding_);
        Emit(text_.substr(at_, length));
        at_ += length;
    }
    skipSpace();
    if (!Eat("}")) {
        Refuse(opened);
    }
    // The expression's text becomes a constant of the page's class, which Java bounds.
    if (at_ - opened > kLongestExpression) {
        Refuse(opened, RefusalKind::TooLong);
    }
}

void Reverser::Echo(std::size_t opened) {
    inEcho_ = true;
    do {
        Expression();
        SkipSpace(LineEnds());
    } while (rules_.printers.front().takesList && Eat(","));
    inEcho_ = false;
    if (rules_.echoTakesSemicolon && Eat(";")) {
        SkipSpace();
    }
    if (!EatClose()) {
        Refuse(AtEnd() ? opened : at_,
               AtEnd() ? RefusalKind::UnclosedComment : RefusalKind::NotLiteral);
    }
}

}  // namespace tarnwick::reverse
