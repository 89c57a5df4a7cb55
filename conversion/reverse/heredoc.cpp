/*
 * Steps over a heredoc from its opener to the line that ends it, and notes where its text lies
 * without decoding that text. Heredoc reads the marker at at_, looks for the tag line by line with
 * LineAt, and leaves the bounds, the quote rules and the end line's indentation in
 * steppedHeredoc_. Where the body follows the whole opening line, heredocLineEnd_ and
 * heredocBodyEnd_ carry the place from one heredoc of that line to the next. A false result means
 * that the opener began no heredoc; a broken one is refused.
 */
#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

// A last line with no line end gives `after` equal to `end`, by which Heredoc knows that nothing
// follows it.
Reverser::Line Reverser::LineAt(std::size_t start) const {
    const std::size_t end = LineEndFrom(start);
    return {start, end, end + LineEndAt(end)};
}

bool Reverser::HeredocMarkerByte(unsigned char c) const {
    return rules_.heredoc->markerIsLabel ? IsPhpLabelByte(c) : IsNameChar(c) && c != '$';
}

bool Reverser::Heredoc() {
    const HeredocRules& rules = *rules_.heredoc;
    const std::size_t start = at_;
    if (!Eat(rules.opener)) {
        return false;
    }
    const bool indented =
        rules.alwaysIndented || (!rules.indentMark.empty() && Eat(rules.indentMark));
    std::size_t marker = at_;
    while (rules.blanksBeforeMarker ? IsBlank(ByteAt(marker))
                                    : ByteAt(marker) == ' ' || ByteAt(marker) == '\t') {
        ++marker;
    }
    const auto quoteAt = [&](std::size_t at) { return ByteAt(at) == '"' || ByteAt(at) == '\''; };
    // Where the language allows no blanks here, at_ stays on the blank and the marker tests below
    // fail.
    if (rules.blanksBeforeMarker || (rules.blanksBeforeQuotedMarker && quoteAt(marker))) {
        at_ = marker;
    }
    // Only a name may follow the backslash, with no blank before it.
    const bool backslashed =
        rules.backslashQuotesMarker && Peek() == '\\' && (IsAlpha(Peek(1)) || Peek(1) == '_');
    at_ += backslashed ? 1 : 0;
    const char quote = backslashed ? '\'' : quoteAt(at_) ? static_cast<char>(Peek()) : 0;
    std::string_view tag;
    if (rules.markerIsLabel) {
        at_ += quote != 0 ? 1 : 0;
        const std::size_t name = at_;
        while (HeredocMarkerByte(Peek())) {
            ++at_;
        }
        tag = text_.substr(name, at_ - name);
        if (tag.empty() || IsDigit(static_cast<unsigned char>(tag.front())) ||
            (quote != 0 && !Eat(std::string_view(&quote, 1)))) {
            Refuse(start);
        }
    } else if (quote != 0 && !backslashed) {
        const std::size_t close = text_.find(quote, at_ + 1);
        if (close == kNone || LineEndFrom(at_ + 1) < close) {
            Refuse(start, RefusalKind::UnterminatedString);
        }
        tag = text_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
    } else if (IsAlpha(Peek()) || Peek() == '_') {
        const std::size_t name = at_;
        while (HeredocMarkerByte(Peek())) {
            ++at_;
        }
        tag = text_.substr(name, at_ - name);
    } else {
        // No name follows, as in a shift by a number: the opener is given back so that the caller
        // can read it as an operator.
        at_ = start;
        return false;
    }
    std::size_t body = 0;
    if (rules.bodyAfterLine) {
        // For `<<A, <<B` on one line, the body of B starts where the end line of A stops, not
        // after the opening line.
        body = heredocBodyEnd_;
        if (heredocLineEnd_ == kNone) {
            const std::size_t lineEnd = LineEndFrom(at_);
            if (LineEndAt(lineEnd) == 0) {
                Refuse(start, RefusalKind::UnterminatedString);
            }
            heredocLineEnd_ = lineEnd;
            body = lineEnd + LineEndAt(lineEnd);
        }
    } else {
        const std::size_t opening = LineEndAt(at_);
        if (opening == 0) {
            Refuse(at_);
        }
        body = at_ + opening;
    }
    for (std::size_t lineStart = body; lineStart < text_.size();) {
        const Line line = LineAt(lineStart);
        std::size_t lineEnd = line.end;
        if (rules_.crLfReadAsLf && line.after > line.end && lineEnd > lineStart &&
            text_[lineEnd - 1] == '\r') {
            --lineEnd;  // "END\r\n" ends the body too
        }
        std::size_t content = lineStart;
        if (indented) {
            while (content < lineEnd && (text_[content] == ' ' || text_[content] == '\t')) {
                ++content;
            }
        }
        // With the tag "END", a line "END;" ends the body where something may follow the tag and
        // "ENDS" does not; elsewhere the line must be the tag alone.
        const bool ends = rules.endMayBeFollowed
                              ? text_.substr(content).starts_with(tag) &&
                                    !HeredocMarkerByte(ByteAt(content + tag.size()))
                              : text_.substr(content, lineEnd - content) == tag;
        if (ends) {
            const std::string_view indentation = text_.substr(lineStart, content - lineStart);
            if (rules.indentationOfOneKind && indentation.find(' ') != kNone &&
                indentation.find('\t') != kNone) {
                Refuse(lineStart, RefusalKind::WouldNotRun);  // php: tabs and spaces mixed
            }
            std::size_t textEnd = lineStart;
            // A body "a\r\n" that starts at 10 has its end line at 13, so its text ends at 11. An
            // empty body has no line end to drop.
            if (!rules.lastLineEndIsText && textEnd > body) {
                textEnd -=
                    textEnd - 1 > body && text_[textEnd - 1] == '\n' && text_[textEnd - 2] == '\r'
                        ? 2
                        : 1;
            }
            // Row 0 serves a single-quoted or backslashed marker, row 1 a double-quoted or bare
            // one.
            const QuoteRules& bodyQuote = rules.quotes[quote == '\'' ? 0 : 1];
            steppedHeredoc_ = {&bodyQuote, start, body, textEnd, indentation, rules_.crLfReadAsLf};
            if (rules.bodyAfterLine) {
                // at_ stays on the opening line, since more code may follow the marker there.
                heredocBodyEnd_ = line.after;
            } else {
                at_ = content + tag.size();
            }
            return true;
        }
        if (line.after == line.end) {
            break;
        }
        lineStart = line.after;
    }
    Refuse(start, RefusalKind::UnterminatedString);
}

}  // namespace tarnwick::reverse
