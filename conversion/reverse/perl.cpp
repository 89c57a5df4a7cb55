#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

void Reverser::Shebang() {
    const std::size_t end = LineEndFrom(at_);
    if (rules_.shebang == Shebang::Switches) {
        const std::string_view line = text_.substr(at_, end - at_);
        std::size_t at = line.find("perl");
        if (at == kNone && line.find("indir") == kNone) {
            Refuse(at_, RefusalKind::NotModelled);  // perl runs the program the line names
        }
        while (at != kNone && at < line.size()) {
            at = line.find_first_of(" \t", at);
            if (at == kNone) {
                break;
            }
            at = line.find_first_not_of(" \t", at);
            if (at == kNone || line[at] != '-' || ByteAt(at_ + at + 1) == '-') {
                break;  // "--" ends the switches
            }
            if (!IsAlpha(ByteAt(at_ + at + 1))) {
                Refuse(at_ + at, RefusalKind::NotModelled);  // -0 sets the record separator
            }
            for (std::size_t i = at + 1; i < line.size() && IsAlpha(line[i]); ++i) {
                const char s = line[i];
                if (s == 'l' && !IsDigit(ByteAt(at_ + i + 1))) {
                    perlLineEnd_ = "\n";  // $\ after every print
                } else if (std::string_view("wWX").find(s) == kNone) {
                    // -n, -p, -i, -a read input or change the file, -T and -t must be given
                    // to perl too, -C and -0 change what print writes.
                    Refuse(at_ + at, RefusalKind::NotModelled);
                }
            }
        }
        return;  // the rest of the line is a comment
    }
    if (rules_.shebang == Shebang::SkippedWithBreak) {
        // Php's line ends only at LF: a lone CR leaves the rest of the file in it.
        const std::size_t lf = text_.find('\n', at_);
        at_ = lf == kNone ? text_.size() : lf + 1;
        return;
    }
    at_ = end;
}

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

bool Reverser::Pragma() {
    const std::size_t start = at_;
    const bool use = EatName("use");
    if (use || EatName("no")) {
        const std::size_t end = text_.find(';', at_);
        if (end == kNone || text_.substr(at_, end - at_).find('{') != kNone) {
            Refuse(start);
        }
        SkipSpace();
        const std::string_view module = text_.substr(at_, end - at_);
        const auto names = [&](std::string_view name) {
            return module.starts_with(name) && !IsNameChar(ByteAt(at_ + name.size()));
        };
        // Layers and source encodings change the bytes print writes.
        if (names("open") || names("encoding") || names("bytes") || names("locale")) {
            Refuse(start, RefusalKind::NotModelled);
        }
        if (names("utf8") && use) {
            if (lastNonAscii_ == kNone) {
                // No views here: the fuzz build's clang 14 cannot use them from libstdc++ 12.
                lastNonAscii_ = text_.size();
                while (lastNonAscii_ > 0 && (text_[lastNonAscii_ - 1] & 0x80) == 0) {
                    --lastNonAscii_;
                }
            }
            if (lastNonAscii_ > end) {
                Refuse(start, RefusalKind::NotModelled);  // its characters print as Latin-1
            }
        }
        if (use) {
            UsedModule(module);
        }
        if (names("strict")) {
            const std::string_view what = module.substr(6);
            if (ascii::Trimmed(what).empty() || what.find("vars") != kNone) {
                mustDeclare_ = use;
            }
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
    if (Peek() == '1' && !IsNameChar(Peek(1))) {
        ++at_;
        return true;
    }
    if (EatName("binmode")) {
        const std::size_t end = text_.find(';', at_);
        if (end == kNone || text_.substr(at_, end - at_).find("STDOUT") == kNone) {
            Refuse(start);
        }
        // Only the raw layers leave the bytes as they are.
        std::string call;
        for (const char c : text_.substr(at_, end - at_)) {
            if (!IsBlank(static_cast<unsigned char>(c)) && c != '\r' && c != '\n') {
                call.push_back(c);
            }
        }
        if (call.starts_with('(') && call.ends_with(')')) {
            call = call.substr(1, call.size() - 2);
        }
        const auto layer = [&](std::string_view name) {
            return call == "STDOUT,'" + std::string(name) + "'" ||
                   call == "STDOUT,\"" + std::string(name) + "\"";
        };
        if (layer(":utf8") || layer(":encoding(UTF-8)") || layer(":encoding(utf8)") ||
            layer(":encoding(utf-8)")) {
            asciiOnlyFrom_ = std::min(asciiOnlyFrom_, start);  // ASCII passes unchanged
        } else if (call != "STDOUT" && !layer(":raw") && !layer(":bytes")) {
            Refuse(start, RefusalKind::NotModelled);
        }
        at_ = end;
        return true;
    }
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

namespace tarnwick::reverse {

bool Reverser::QuoteLike() {
    const std::size_t start = at_;
    // "$" is no part of a Perl name: q$Id$ is a literal.
    const auto name = [](unsigned char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; };
    const bool interpolates = Peek() == 'q' && Peek(1) == 'q' && !name(Peek(2));
    if (!interpolates && !(Peek() == 'q' && !name(Peek(1)))) {
        return false;
    }
    at_ += interpolates ? 2 : 1;
    // A blank may stand before the delimiter, but then "#" starts a comment.
    const bool spaced = IsBlank(Peek()) || Peek() == '\r' || Peek() == '\n';
    while (IsBlank(Peek()) || Peek() == '\r' || Peek() == '\n') {
        ++at_;
    }
    const unsigned char open = Peek();
    if (AtEnd() || name(open) || (open == '=' && Peek(1) == '>') || open == ',' || open == ';' ||
        open == ')' || open == '\\' || (spaced && open == '#') ||
        (interpolates && (open == '@' || open == '$' || open == '\''))) {
        Refuse(start, RefusalKind::NotModelled);
    }
    constexpr std::string_view kOpens = "([{<";
    constexpr std::string_view kCloses = ")]}>";
    const std::size_t pair = kOpens.find(static_cast<char>(open));
    const char close = pair == kNone ? static_cast<char>(open) : kCloses[pair];
    // A bracket nests inside its own pair; such a literal is left to perl.
    if (pair != kNone) {
        for (std::size_t at = at_ + 1; at < text_.size() && text_[at] != close; ++at) {
            if (text_[at] == '\\') {
                ++at;
            } else if (text_[at] == static_cast<char>(open)) {
                Refuse(start, RefusalKind::NotModelled);
            }
        }
    }
    const QuoteRules& base = rules_.quotes[interpolates ? 0 : 1];
    const QuoteRules* rules = nullptr;
    for (const QuoteRules& known : quoteLike_) {
        if (known.quote == close && known.interpolation == base.interpolation) {
            rules = &known;
        }
    }
    if (rules == nullptr) {
        // A backslash before either delimiter stands for it; in q also before a backslash.
        std::string& escapes =
            quoteLikeEscapes_.emplace_back(interpolates ? base.simpleEscapes : "\\\\");
        for (const char c : {static_cast<char>(open), close}) {
            escapes += c;
            escapes += c;
        }
        QuoteRules made = base;
        made.quote = close;
        made.simpleEscapes = escapes;
        rules = &quoteLike_.emplace_back(made);
        AddSpecials(*rules);
    }
    ++at_;
    Literal(*rules, start, kNone);
    return true;
}

}  // namespace tarnwick::reverse
