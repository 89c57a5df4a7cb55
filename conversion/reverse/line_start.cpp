#include "conversion/reverse/reverser.h"

// What a line start opens: documentation blocks up to "=cut", and the end of the code.

namespace tarnwick::reverse {

void Reverser::LineStart() {
    if (!rules_.podBlocks && !rules_.endMarkers) {
        return;
    }
    for (;;) {
        if (rules_.podBlocks && Peek() == '=' && IsAlpha(Peek(1))) {
            if (statementOpen_) {
                // Not yet ended, the statement goes on: perl reads "=" as an operator.
                Refuse(at_, RefusalKind::WouldNotRun);
            }
            // A =cut that stands first opens POD like any other: the next =cut ends it.
            std::size_t line = LineAt(at_).after;
            if (line == LineAt(at_).end) {
                at_ = text_.size();
                return;
            }
            for (;;) {
                const Line current = LineAt(line);
                if (text_.substr(line).starts_with("=cut") && !IsAlpha(ByteAt(line + 4))) {
                    at_ = current.after;
                    break;
                }
                if (current.after == current.end) {
                    at_ = text_.size();
                    return;
                }
                line = current.after;
            }
            continue;
        }
        if (rules_.endMarkers &&
            (Rest().starts_with("__END__") || Rest().starts_with("__DATA__")) &&
            !IsNameChar(Peek(Rest().starts_with("__END__") ? 7 : 8))) {
            at_ = text_.size();
        }
        return;
    }
}

}  // namespace tarnwick::reverse
