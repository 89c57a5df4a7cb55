#include "conversion/reverse/reverser.h"

// q and qq with any delimiter.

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
