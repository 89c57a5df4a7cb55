/*
 * Handles the parts of a script that print nothing themselves but can change how the rest is read
 * or printed. Shebang takes the first line with its switches, and PerlLineStart runs at each Perl
 * line start to pass Pod and stop at the end marker. PerlBoilerplate accepts a few harmless
 * statements and refuses forms of them that it cannot judge.
 */
#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

void Reverser::Shebang() {
    const std::size_t end = LineEndFrom(at_);
    if (rules_.perlFile) {
        const std::string_view line = text_.substr(at_, end - at_);
        std::size_t at = line.find("perl");
        while (at != kNone && at < line.size()) {
            // Each turn moves to the next word after "perl" and stops at the first that is no
            // switch. Letters can be joined, so "-wl" is checked as w and then l.
            at = line.find_first_of(" \t", at);
            if (at == kNone) {
                break;
            }
            at = line.find_first_not_of(" \t", at);
            if (at == kNone || line[at] != '-') {
                break;
            }
            for (std::size_t i = at + 1; i < line.size() && IsAlpha(line[i]); ++i) {
                const char s = line[i];
                // An "l" with a digit after it sets another line end, so it falls through to the
                // refusal.
                if (s == 'l' && !IsDigit(ByteAt(at_ + i + 1))) {
                    perlLineEnd_ = "\n";  // $\ after every print
                } else if (std::string_view("wWXTt").find(s) == kNone) {
                    Refuse(at_ + at);  // -n, -p, -i, -a ... read input or change the file
                }
            }
        }
        return;  // the rest of the line is a comment
    }
    // Php and node skip the line, Php its line end too.
    at_ = end + (rules_.blockClose == "?>" ? LineEndAt(end) : 0);
}

void Reverser::PerlLineStart() {
    // Loops because another Pod block may start right after a "=cut" line.
    for (;;) {
        if (Peek() == '=' && IsAlpha(Peek(1))) {
            std::size_t line = at_;
            for (;;) {
                const Line current = LineAt(line);
                if (text_.substr(line).starts_with("=cut") && !IsAlpha(ByteAt(line + 4))) {
                    at_ = current.after;
                    break;
                }
                // This is the last line and no "=cut" was found, so Pod runs to the end of the
                // text.
                if (current.after == current.end) {
                    at_ = text_.size();
                    return;
                }
                line = current.after;
            }
            continue;
        }
        if ((Rest().starts_with("__END__") || Rest().starts_with("__DATA__")) &&
            !IsNameChar(Peek(Rest().starts_with("__END__") ? 7 : 8))) {
            at_ = text_.size();
        }
        return;
    }
}

// Returns true with at_ after the statement but before its ";", which is left to the caller.
bool Reverser::PerlBoilerplate() {
    const std::size_t start = at_;
    if (EatName("use") || EatName("no")) {
        const std::size_t end = text_.find(';', at_);
        const std::size_t brace = text_.find('{', at_);
        // A "{" before the ";" means a block or a hash, in which the ";" found may not end the
        // statement.
        if (end == kNone || brace < end) {
            Refuse(start);
        }
        at_ = end;
        return true;
    }
    if (EatName("exit")) {
        SkipSpace();
        const bool parenthesis = Eat("(");
        while (IsDigit(Peek()) || IsBlank(Peek())) {
            ++at_;
        }
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
        out_ = &scratch_;  // nothing after it runs, though it must still compile
        return true;
    }
    // A lone 1 is the true value that Perl files often end with.
    if (Peek() == '1' && !IsNameChar(Peek(1))) {
        ++at_;
        return true;
    }
    if (EatName("binmode")) {
        const std::size_t end = text_.find(';', at_);
        if (end == kNone || text_.substr(at_, end - at_).find("STDOUT") == kNone) {
            Refuse(start);
        }
        at_ = end;
        return true;
    }
    // "$|" only sets when output is flushed, not what is printed.
    if (Eat("$|")) {
        SkipSpace();
        if (Eat("++")) {
            return true;
        }
        if (!Eat("=")) {
            Refuse(start);
        }
        SkipSpace();
        while (IsDigit(Peek())) {
            ++at_;
        }
        return true;
    }
    return false;
}

}  // namespace tarnwick::reverse
