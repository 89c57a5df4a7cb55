#include "conversion/reverse/reverser.h"
#include "conversion/reverse/script_element.h"

namespace tarnwick::reverse {

// Returns the length of the line end at this place, or 0 if there is none. "\r\n" gives 2, so the
// pair counts as one line end.
std::size_t Reverser::LineEndAt(std::size_t at) const {
    const unsigned char c = ByteAt(at);
    if (c == '\n') {
        return 1;
    }
    if (c == '\r') {
        return !rules_.carriageReturnEndsLines ? 0 : ByteAt(at + 1) == '\n' ? 2 : 1;
    }
    if (c >= 0x80) {
        for (const EncodedChar& e : extraLineEnds_) {
            const std::string_view end = In(e);
            if (!end.empty() && text_.substr(at).starts_with(end)) {
                return end.size();
            }
        }
    }
    return 0;
}

std::size_t Reverser::LineEndFrom(std::size_t at) const {
    // Only these bytes can start a line end; the rest are passed without a call.
    const bool multiByteEnds = !extraLineEnds_.empty();
    for (;; ++at) {
        while (at < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at]);
            if (c == '\n' || c == '\r' || (c >= 0x80 && multiByteEnds)) {
                break;
            }
            ++at;
        }
        if (at >= text_.size() || LineEndAt(at) != 0) {
            return at;
        }
    }
}

bool Reverser::SkipSpaceFrom(bool lineEnds) {
    bool passed = false;
    // Where a line may have begun for "-->": kNone once a line end or a block comment that holds
    // one is passed, otherwise where this run of blanks and comments started.
    std::size_t lineFrom = at_;
    for (;;) {
        if (AtEnd() || !mayStartSpace_[Peek()]) {
            return passed;
        }
        const unsigned char c = Peek();
        if (IsBlank(c) && !isBlank_[c]) {
            Refuse(at_, RefusalKind::WouldNotRun);  // no blank to this lexer
        }
        if (IsBlank(c) || (c == '\r' && !rules_.carriageReturnEndsLines)) {
            ++at_;
            continue;
        }
        if (const std::size_t end = LineEndAt(at_)) {
            if (!lineEnds) {
                return passed;
            }
            PassLineEnd(end);
            passed = true;
            lineFrom = kNone;
            continue;
        }
        if (c == '_' && rules_.underscoreJoinsLines && at_ > 0 && IsBlank(ByteAt(at_ - 1))) {
            std::size_t after = at_ + 1;
            while (IsBlank(ByteAt(after))) {
                ++after;
            }
            if (const std::size_t end = LineEndAt(after)) {
                at_ = after + end;
                continue;
            }
        }
        if (rules_.scriptElement && lineStart_ && c == '<' && ScriptElementLine()) {
            continue;
        }
        if (rules_.blockComments && c == '/' && Peek(1) == '*') {
            // One that holds a line end stands for one.
            if (BlockComment()) {
                passed = true;
                lineFrom = kNone;
            }
            continue;
        }
        if (AtLineComment(lineFrom)) {
            LineComment();
            continue;
        }
        return passed;
    }
}

void Reverser::PassLineEnd(std::size_t length) {
    if (at_ == heredocLineEnd_) {
        // The bodies of the heredocs that this line opened follow it.
        at_ = heredocBodyEnd_;
        heredocLineEnd_ = kNone;
    } else {
        at_ += length;
    }
    lineStart_ = true;
    LineStart();
}

bool Reverser::ScriptElementLine() {
    const std::size_t end = LineEndFrom(at_);
    const ScriptTagLine tag = ReadScriptTagLine(text_.substr(at_, end - at_));
    if (tag.kind == ScriptTagLine::Kind::None) {
        return false;
    }
    const std::size_t tagAt = at_;
    if (!pageOfScriptElements_) {
        // Only a script that starts with its element is a page of them; in JavaScript of its
        // own, a tag is a syntax error.
        const std::size_t first = text_.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
        pageOfScriptElements_ =
            !programOfItsOwn_ && tag.kind != ScriptTagLine::Kind::Closes &&
            text_.substr(first, at_ - first).find_first_not_of(" \t\n\f\r") == kNone;
        if (!pageOfScriptElements_) {
            Refuse(tagAt, RefusalKind::MarkupInProgram);
        }
    }
    if (tag.kind == ScriptTagLine::Kind::Refused) {
        Refuse(at_ + tag.at, tag.refusal);
    }
    const bool open = tag.kind == ScriptTagLine::Kind::Opens;
    if (functionAt_ != kNone || open == inScriptElement_) {
        // The element ends, or "<" compares, mid-body; a tag inside the element is code, and
        // an end tag with none open ends nothing.
        Refuse(tagAt, RefusalKind::WouldNotRun);
    }
    inScriptElement_ = open;
    // Each script element is a program of its own, sloppy until its directive says otherwise.
    strict_ = false;
    prologue_ = true;
    at_ = end;
    if (open && !RefuseEscapedScriptEnd(end)) {
        Refuse(tagAt, RefusalKind::UnclosedComment);  // the browser runs no unclosed element
    }
    if (!open) {
        RefuseTextBetweenElements(end);
    }
    return true;
}

void Reverser::RefuseTextBetweenElements(std::size_t from) const {
    std::size_t next = from;
    while (next < text_.size() && std::string_view(" \t\n\f\r").contains(text_[next])) {
        ++next;
    }
    if (next == text_.size()) {
        return;
    }
    std::size_t line = next;
    while (line > from && text_[line - 1] != '\n' && text_[line - 1] != '\r') {
        --line;
    }
    // A tag line is read, and refused where it stands wrongly, as the next one.
    if (ReadScriptTagLine(text_.substr(line, LineEndFrom(line) - line)).kind ==
        ScriptTagLine::Kind::None) {
        Refuse(next, RefusalKind::NotModelledInBrowser);  // page text, which no script writes
    }
}

bool Reverser::RefuseEscapedScriptEnd(std::size_t from) const {
    enum class State { Data, Escaped, DoubleEscaped } state = State::Data;
    std::size_t doubleEscapedAt = kNone;
    for (std::size_t at = text_.find_first_of("<-", from); at != kNone;
         at = text_.find_first_of("<-", at + 1)) {
        const std::string_view rest = text_.substr(at);
        const auto tag = [&](std::string_view name) {
            return ascii::StartsWith(rest, name, true) && rest.size() > name.size() &&
                   std::string_view(" \t\n\f\r/>").contains(rest[name.size()]);
        };
        if (rest.starts_with("-->")) {
            state = State::Data;
        } else if (state == State::Data && rest.starts_with("<!--")) {
            state = State::Escaped;  // its dashes may end it at once: "<!-->"
        } else if (tag("</script")) {
            if (state != State::DoubleEscaped) {
                return true;  // where the element's lines say it ends
            }
            Refuse(doubleEscapedAt, RefusalKind::NotModelled);
        } else if (state == State::Escaped && tag("<script")) {
            state = State::DoubleEscaped;
            doubleEscapedAt = at;
        }
    }
    return false;
}

std::size_t Reverser::FindIgnoringCase(std::string_view piece, std::size_t from,
                                       std::size_t to) const {
    return ascii::FindIgnoringCase(text_.substr(0, to), piece, from);
}

void Reverser::RefuseOutsideLiterals(std::size_t from, std::size_t to) const {
    for (std::string_view outside : OutsideLiterals()) {
        if (const std::size_t at = FindIgnoringCase(outside, from, to); at != kNone) {
            Refuse(at);
        }
    }
    if (rules_.unicodeEscapesBeforeLexing) {
        // \u000a would end a comment.
        if (const std::size_t at = text_.substr(from, to - from).find("\\u"); at != kNone) {
            Refuse(from + at);
        }
    }
}

bool Reverser::BlockComment() {
    const std::size_t start = at_;
    const std::size_t end = text_.find("*/", at_ + 2);
    if (end == kNone) {
        Refuse(start, RefusalKind::UnclosedComment);
    }
    RefuseOutsideLiterals(start, end);
    at_ = end + 2;
    return LineEndFrom(start) < end;
}

bool Reverser::OnlyBlanksBeforeOnLine(std::size_t at) const {
    while (at > 0 && IsBlank(ByteAt(at - 1))) {
        --at;
    }
    const std::string_view before = text_.substr(0, at);
    return at == 0 || before == kUtf8Mark || before.ends_with('\n') ||
           (before.ends_with('\r') && rules_.carriageReturnEndsLines) ||
           std::ranges::any_of(extraLineEnds_, [&](const EncodedChar& e) {
               return !In(e).empty() && before.ends_with(In(e));
           });
}

bool Reverser::AtLineComment(std::size_t lineFrom) {
    if (rules_.hashBracketRefused && Peek() == '#' && Peek(1) == '[') {
        Refuse(at_);  // an attribute
    }
    if (rules_.htmlCloseComment && At("-->") &&
        (lineFrom == kNone || OnlyBlanksBeforeOnLine(lineFrom))) {
        return true;
    }
    return std::ranges::any_of(rules_.lineComments, [&](std::string_view marker) {
        if (ascii::Lower(Peek()) != ascii::Lower(static_cast<unsigned char>(marker.front()))) {
            return false;
        }
        // A word ("Rem") must stand alone; VB names are not case-sensitive.
        if (IsNameChar(static_cast<unsigned char>(marker.back()))) {
            if (!ascii::StartsWith(Rest(), marker, true) || IsNameChar(Peek(marker.size()))) {
                return false;
            }
            if (statementOpen_) {
                Refuse(at_, RefusalKind::WouldNotRun);  // a statement, not yet separated
            }
            return true;
        }
        return At(marker);
    });
}

void Reverser::LineComment() {
    std::size_t end = LineEndFrom(at_);
    if (!rules_.textMarkers.empty()) {
        const std::size_t close = text_.substr(0, end).find(rules_.blockClose, at_);
        if (close != kNone && inEcho_ && rules_.echoWrappedOnItsLine) {
            Refuse(at_, RefusalKind::WouldNotRun);  // it takes the end of the call too
        }
        end = std::min(end, close);
    }
    if (rules_.scriptElement || rules_.unicodeEscapesBeforeLexing) {
        RefuseOutsideLiterals(at_, end);
    }
    at_ = end;
}

}  // namespace tarnwick::reverse
