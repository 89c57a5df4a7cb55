#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

Reverser::Line Reverser::LineAt(std::size_t start) const {
    const std::size_t end = LineEndFrom(start);
    return {start, end, end + LineEndAt(end)};
}

void Reverser::HeredocBody(const QuoteRules& quote, std::size_t opened, std::size_t from,
                           std::size_t to, std::string_view indentation, bool dropsCrBeforeLf) {
    const std::size_t saved = at_;
    if (dropsCrBeforeLf) {
        // Perl reads a CR LF in a heredoc as LF.
        for (std::size_t start = from; start < to;) {
            const Line line = LineAt(start);
            const std::size_t after = std::min(line.after, to);
            std::size_t cr = text_.find("\r\n", start);
            at_ = start;
            if (!indentation.empty() && line.end > start && !Eat(indentation)) {
                Refuse(start);  // less indented than its end
            }
            if (cr != kNone && cr + 2 <= after) {
                Literal(quote, opened, cr);
                at_ = cr + 1;
            }
            Literal(quote, opened, after);
            start = after;
        }
    } else if (indentation.empty()) {
        at_ = from;
        Literal(quote, opened, to);
    } else {
        for (std::size_t start = from; start < to;) {
            const Line line = LineAt(start);
            at_ = start;
            if (line.end > start && !Eat(indentation)) {
                Refuse(start);  // less indented than its end
            }
            Literal(quote, opened, std::min(line.after, to));
            start = line.after;
        }
    }
    at_ = saved;
}

bool Reverser::PerlHeredoc() {
    const std::size_t start = at_;
    at_ += 2;
    const bool indented = Eat("~");
    char quote = 0;
    std::string_view tag;
    if (Peek() == '"' || Peek() == '\'') {
        quote = static_cast<char>(Peek());
        const std::size_t close = text_.find(quote, at_ + 1);
        if (close == kNone || LineEndFrom(at_ + 1) < close) {
            Refuse(start, RefusalKind::UnterminatedString);
        }
        tag = text_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
    } else if (IsAlpha(Peek()) || Peek() == '_') {
        const std::size_t name = at_;
        while (IsNameChar(Peek()) && Peek() != '$') {
            ++at_;
        }
        tag = text_.substr(name, at_ - name);
    } else {
        at_ = start;
        return false;
    }
    std::size_t body = heredocBodyEnd_;
    if (heredocLineEnd_ == kNone) {
        heredocLineEnd_ = text_.find('\n', at_);
        if (heredocLineEnd_ == kNone) {
            Refuse(start, RefusalKind::UnterminatedString);
        }
        body = heredocLineEnd_ + 1;
    }
    // Perl's lines end at LF, a CR before it dropped: "END\r\n" ends the body too.
    for (std::size_t lineStart = body; lineStart < text_.size();) {
        std::size_t lineEnd = text_.find('\n', lineStart);
        const std::size_t after = lineEnd == kNone ? text_.size() : lineEnd + 1;
        lineEnd = lineEnd == kNone ? text_.size() : lineEnd;
        if (lineEnd > lineStart && lineEnd < text_.size() && text_[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        std::size_t content = lineStart;
        if (indented) {
            while (content < lineEnd && (text_[content] == ' ' || text_[content] == '\t')) {
                ++content;
            }
        }
        if (text_.substr(content, lineEnd - content) == tag) {
            HeredocBody(rules_.heredocQuotes[quote == '\'' ? 0 : 1], start, body, lineStart,
                        text_.substr(lineStart, content - lineStart), true);
            heredocBodyEnd_ = after;
            return true;
        }
        lineStart = after;
    }
    Refuse(start, RefusalKind::UnterminatedString);
}

bool Reverser::PhpHeredoc() {
    const std::size_t start = at_;
    if (!Eat("<<<")) {
        return false;
    }
    while (IsBlank(Peek())) {
        ++at_;
    }
    const char quote = Peek() == '"' || Peek() == '\'' ? static_cast<char>(Peek()) : 0;
    at_ += quote != 0 ? 1 : 0;
    const std::size_t name = at_;
    while (IsPhpLabelByte(Peek())) {
        ++at_;
    }
    const std::string_view tag = text_.substr(name, at_ - name);
    if (tag.empty() || IsDigit(static_cast<unsigned char>(tag.front())) ||
        (quote != 0 && !Eat(std::string_view(&quote, 1)))) {
        Refuse(start);
    }
    const std::size_t opening = LineEndAt(at_);
    if (opening == 0) {
        Refuse(at_);
    }
    const std::size_t body = at_ + opening;
    for (std::size_t lineStart = body; lineStart < text_.size();) {
        const Line line = LineAt(lineStart);
        std::size_t content = lineStart;
        while (content < line.end && (text_[content] == ' ' || text_[content] == '\t')) {
            ++content;
        }
        if (text_.substr(content).starts_with(tag) &&
            !IsPhpLabelByte(ByteAt(content + tag.size()))) {
            // The line end before the marker's line is not part of the text.
            std::size_t textEnd = lineStart;
            if (textEnd > body) {
                textEnd -=
                    textEnd - 1 > body && text_[textEnd - 1] == '\n' && text_[textEnd - 2] == '\r'
                        ? 2
                        : 1;
            }
            HeredocBody(rules_.heredocQuotes[quote == '\'' ? 0 : 1], start, body, textEnd,
                        text_.substr(lineStart, content - lineStart));
            at_ = content + tag.size();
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
