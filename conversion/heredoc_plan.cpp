/*
 * Chooses a heredoc end marker that no line of the page would close early. Feed gathers the
 * identifier that starts each line, EndToken records its number if it is the base or a numbered
 * variant, and Plan takes the lowest number left free. The scanning state lives in the planner
 * between calls, so a token split between two pieces is still seen whole.
 */
#include "conversion/heredoc_plan.h"

#include <charconv>

#include "conversion/line_splitter.h"

namespace tarnwick {
namespace {

bool IsIdentifierByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte >= 0x80;
}

// Numbers past this are never reached by a page's lines.
constexpr std::size_t kMaxNumber = 1 << 24;

}  // namespace

std::optional<std::size_t> HeredocPlanner::NumberOf(std::string_view token) const {
    if (!token.starts_with(base_)) {
        return std::nullopt;
    }
    token.remove_prefix(base_.size());
    std::size_t number = 0;
    if (!token.empty()) {
        // Only spellings that Plan could write count. With base HTML, "HTML" gives 0 and "HTML_12"
        // gives 12, while "HTML2", "HTML_" and "HTML_01" give nothing.
        if (token.size() < 2 || token.front() != '_' || token[1] == '0') {
            return std::nullopt;
        }
        token.remove_prefix(1);
        const auto [end, error] =
            std::from_chars(token.data(), token.data() + token.size(), number);
        // Digits must run to the token's end, so "HTML_1a" is refused. The limit also bounds how
        // far EndToken can grow taken_, whatever number the page holds.
        if (error != std::errc() || end != token.data() + token.size() || number >= kMaxNumber) {
            return std::nullopt;
        }
    }
    return number;
}

void HeredocPlanner::EndToken() {
    state_ = State::Rest;
    const std::optional<std::size_t> number = NumberOf(token_);
    if (!number) {
        return;
    }
    if (taken_.size() <= *number) {
        taken_.resize(*number + 1);
    }
    taken_[*number] = true;
}

bool HeredocPlanner::Taken(std::string_view marker) const {
    const std::optional<std::size_t> number = NumberOf(marker);
    return number && *number < taken_.size() && taken_[*number];
}

void HeredocPlanner::Feed(std::string_view piece) {
    if (piece.empty()) {
        return;
    }
    // Tokens longer than any marker tried are no marker; they stop being gathered there.
    const std::size_t longest = base_.size() + 10;
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at != end) {
        if (state_ == State::Rest) {
            // Only a line's first bytes can make it a marker: the rest is skipped to its end.
            at = FindLineBreak(at, end);
            if (at == end) {
                break;
            }
        }
        const char c = *at++;
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r' || byte == '\n') {
            if (state_ == State::Token) {
                EndToken();
            }
            state_ = State::Blanks;
            continue;
        }
        switch (state_) {
            case State::Blanks:
                if (byte == ' ' || byte == '\t') {
                    break;
                }
                token_.clear();
                if (!IsIdentifierByte(byte)) {
                    state_ = State::Rest;
                    break;
                }
                state_ = State::Token;
                token_.push_back(c);
                break;
            case State::Token:
                if (!IsIdentifierByte(byte)) {
                    // The byte after the token does not matter as long as it cannot extend it:
                    // "HTML;" takes the marker, "HTMLx" does not.
                    EndToken();
                } else if (token_.size() == longest) {
                    // The token is dropped without EndToken. The largest number accepted,
                    // 16777215, needs only nine bytes after the base, so nothing this long could
                    // match.
                    state_ = State::Rest;
                } else {
                    token_.push_back(c);
                }
                break;
            case State::Rest:
                break;
        }
    }
    endsWithLf_ = piece.back() == '\n';
}

HeredocPlan HeredocPlanner::Plan() const {
    // A last line without a break may still be a marker. Closing its token on a copy counts it
    // here and leaves this planner able to take more pieces.
    HeredocPlanner ended = *this;
    if (ended.state_ == State::Token) {
        ended.EndToken();
    }
    std::size_t number = 0;
    // Lines starting with HTML and HTML_2 leave 1 free, so the marker becomes HTML_1; with no
    // clash the base stays as it is.
    while (number < ended.taken_.size() && ended.taken_[number]) {
        ++number;
    }
    HeredocPlan plan{.marker = base_, .endsWithLf = endsWithLf_};
    if (number != 0) {
        // Appended in two steps: GCC 12 warns falsely (-Wrestrict) about `+= "_" + ...`.
        plan.marker.push_back('_');
        plan.marker.append(std::to_string(number));
    }
    return plan;
}

HeredocPlan PlanHeredoc(std::string_view base, std::string_view page) {
    HeredocPlanner planner(base);
    planner.Feed(page);
    return planner.Plan();
}

}  // namespace tarnwick
