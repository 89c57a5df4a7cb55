#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What a heredoc must know of the whole page before its first line: an end marker that no line
// of the page could be taken for, and whether the page's last line ends in LF.
struct HeredocPlan {
    std::string marker;
    bool endsWithLf = true;
};

// Reads a page in pieces of any size. A line is taken for a marker where, after blanks and
// tabs, it starts with that marker followed by no identifier character (PHP 7.3's rule, which
// also covers Perl's exact one); lines end at CR or LF. The markers tried are the base, then
// base_1, base_2, ...
class HeredocPlanner {
  public:
    explicit HeredocPlanner(std::string_view base) : base_(base) {}

    void Feed(std::string_view piece);
    HeredocPlan Plan() const;
    // Whether a line fed so far, and ended, is taken for `marker`, the base or base_N.
    bool Taken(std::string_view marker) const;

  private:
    void EndToken();
    // N for a token base_N, 0 for the base itself; nothing for any other token.
    std::optional<std::size_t> NumberOf(std::string_view token) const;

    std::string base_;
    enum class State { Blanks, Token, Rest } state_ = State::Blanks;
    std::string token_;
    std::vector<bool> taken_;  // by number, 0 for the base itself
    bool endsWithLf_ = true;
};

HeredocPlan PlanHeredoc(std::string_view base, std::string_view page);

}  // namespace tarnwick
