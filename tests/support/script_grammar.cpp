/*
 * Makes random but repeatable scripts in Php, Perl, JavaScript and Jsp from weighted rule tables.
 * GenerateScript finds the form's table, seeds a Generator and has it choose a line end and then a
 * frame; the frame's rule calls back into the Generator for text, statements and literals until
 * the script is whole. The Generator holds what the rules share: the random numbers, the line end,
 * the name counter, the constructs used, and heredoc lines waiting for their statement's line to
 * end. Each random draw shifts the ones after it, so a seed stands for the same script only while
 * tables and draw order stay unchanged.
 */
#include "support/script_grammar.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <utility>

namespace tarnwick {
namespace {

// Declared ahead because a rule's function takes the Generator by reference while the Generator
// itself walks the rules.
class Generator;
using Make = std::string (*)(Generator&);

// One production of a grammar: the construct as tests see it, and the function that writes it. The
// functions are plain pointers, which lambdas without captures convert to; that lets the tables be
// constexpr, and it means a rule cannot hold state of its own. Whatever must outlast one call
// belongs in the Generator.
struct Rule {
    Construct construct;
    Make make;
    // How often it is chosen against the others of its kind; those that make a script refused
    // are rare, so that most scripts are read and compared.
    int weight = 20;
};

// A form's name, compared exactly, with a view of its rule table, which must have static storage.
struct Grammar {
    std::string_view form;
    std::span<const Rule> rules;
};

// The state of one script in the making. Rules get it by reference and call Literal, Statement,
// Text or Expression for their parts, so making a script is a recursion through Use. One Generator
// makes one script: the name counter and the list of used constructs are not reset.
class Generator {
  public:
    Generator(std::span<const Rule> rules, std::uint64_t seed, const GrammarChoice& choice)
        : rules_(rules), random_(seed), choice_(choice) {}

    // A number from 0 to n - 1, or 0 without a draw when n is 0. The standard fixes the sequence
    // of mt19937_64 but not the results of uniform_int_distribution, so the plain remainder keeps
    // a seed's script the same with each standard library. For the small ranges used here the bias
    // of the remainder does not matter.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : random_() % n; }
    // Takes one draw whatever the percentage: Chance(30) is true for the draws 0 to 29 out of 0 to
    // 99, Chance(0) is false and Chance(100) is true.
    bool Chance(std::size_t percent) { return Below(100) < percent; }
    template <typename T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        // The reference points into the caller's array, which must not be empty.
        return items[Below(N)];
    }

    // An enabled construct of the kind, made and noted.
    std::string Use(ConstructKind kind) {
        // A weighted choice in two passes: the first gathers the enabled rules of the kind and
        // sums their weights, the second walks them, taking each weight off the draw until it
        // falls below zero. Php's line ends weigh 20, 20 and 5, so the draw is 0 to 44: 41 goes to
        // 21, then 1, then -4, which chooses the third, "cr". Draws 0 to 19 give "lf" and 20 to 39
        // give "crlf".
        std::vector<const Rule*> enabled;
        int total = 0;
        for (const Rule& rule : rules_) {
            if (rule.construct.kind == kind && Enabled(rule.construct)) {
                enabled.push_back(&rule);
                total += rule.weight;
            }
        }
        // An empty string is a valid answer here, not an error. A choice that names only
        // statements turns off all literals, so "echo" is then followed by nothing; to get whole
        // statements the choice has to name a literal as well.
        if (enabled.empty()) {
            return {};
        }
        int at = static_cast<int>(Below(static_cast<std::size_t>(total)));
        for (const Rule* rule : enabled) {
            if ((at -= rule->weight) < 0) {
                // Noted before the rule runs, so an outer construct stands ahead of the ones
                // nested in it, and the line end and the frame come first of all.
                Note(rule->construct.name);
                return rule->make(*this);
            }
        }
        // With positive weights the loop has returned by now, because the draw is below their sum;
        // the compiler still needs a value here.
        return {};
    }

    // These three are how a rule asks for a part without knowing which construct it will get. A
    // rule may ask for its own kind again, as a function in JavaScript does for its statements.
    std::string Literal() { return Use(ConstructKind::Literal); }
    std::string Statement() { return Use(ConstructKind::Statement); }
    std::string Text() { return Use(ConstructKind::Text); }

    // Literals joined by the form's operator, at times in parentheses.
    std::string Expression(std::string_view joiner) {
        // There is at least one literal and there are at most three. Below(3) sets how many more
        // are allowed and each must also pass a 50 percent chance, the first failure ending the
        // loop: two thirds of the expressions have one literal, a quarter have two and one in
        // twelve has three.
        std::string expression = Literal();
        for (std::size_t more = Below(3); more > 0 && Chance(50); --more) {
            expression += std::string(joiner) + Literal();
        }
        return Chance(15) ? "(" + expression + ")" : expression;
    }

    // Up to a few pieces, each either plain text without the forbidden characters or one of
    // the literal's own escapes and specials.
    std::string Content(std::string_view forbidden, std::span<const std::string_view> specials,
                        std::size_t specialPercent = 40) {
        // Plain pieces hold no quote, backslash, dollar, at sign or brace, so those reach a script
        // only through a caller's specials. No piece begins with ">" either, so "?>" and "%>"
        // cannot arise where two plain pieces meet. Pairs such as "*" and "/" can meet, which is
        // why rules that write block comments forbid the star. Keep this in mind when adding a
        // piece: a new character must be checked against each caller's forbidden set.
        static constexpr std::array<std::string_view, 36> kPlain = {
            "a", "b", "x", "Z", "0", "9", " ", "  ", "<p>", "</p>",  "<b class=x>", "=",
            "!", ".", ",", ";", ":", "-", "_", "#",  "%",   "&amp;", "*",           "(",
            ")", "[", "]", "?", "~", "^", "|", "+",  "/",   "é",     "中文",        "😀"};
        std::string content;
        for (std::size_t n = Below(7); n > 0; --n) {
            // Specials are used as they are, without a look at the forbidden characters; the
            // caller must pass only pieces that may stand in its literal. Without specials no
            // chance is drawn.
            if (!specials.empty() && Chance(specialPercent)) {
                content += specials[Below(specials.size())];
                continue;
            }
            std::string_view piece = kPlain[Below(kPlain.size())];
            // Draws again until a piece is free of forbidden characters, so the set must leave at
            // least one piece over. The search goes byte by byte: forbidding "\xf0", the first
            // byte of the emoji's UTF-8 form, rules out that piece and leaves the accented and the
            // Chinese ones.
            while (piece.find_first_of(forbidden) != std::string_view::npos) {
                piece = kPlain[Below(kPlain.size())];
            }
            content += piece;
        }
        return content;
    }

    // One counter serves all stems, so a script may hold v1, EOT2 and v3, and no number comes
    // twice. A heredoc marker therefore differs from the other markers and from the variables, and
    // a fresh variable was not set by an earlier statement.
    std::string Name(std::string_view stem) { return std::string(stem) + std::to_string(++names_); }

    // Lines that must follow the current statement's line (Perl's heredoc bodies).
    std::string& AfterLine() { return afterLine_; }
    // Hands the waiting lines over and leaves none, so they are written once. A rule that puts a
    // line end inside its own statement has to call this right after that line end if a literal
    // before it may have been a heredoc; otherwise the body lands below the wrong line.
    std::string TakeAfterLine() { return std::exchange(afterLine_, {}); }

    // GenerateScript replaces this before the frame is made, and the rules read it for each line
    // they end.
    std::string eol = "\n";
    // Names in the order of their first use, without repeats. They are views into the static rule
    // tables, so they stay valid after the Generator is gone.
    std::vector<std::string_view> used;

  private:
    bool Enabled(const Construct& construct) const {
        // A construct marked as known to be wrong stays out unless the choice asks for such
        // constructs.
        if (!construct.knownWrong.empty() && !choice_.knownWrong) {
            return false;
        }
        // The list of wanted names narrows literals and statements only. Line ends, frames and
        // texts stay enabled, since no script can be put together without them; a caller testing
        // one statement still gets it in varying surroundings.
        if (choice_.only.empty() || (construct.kind != ConstructKind::Literal &&
                                     construct.kind != ConstructKind::Statement)) {
            return true;
        }
        return std::ranges::find(choice_.only, construct.name) != choice_.only.end();
    }
    void Note(std::string_view name) {
        if (std::ranges::find(used, name) == used.end()) {
            used.push_back(name);
        }
    }

    std::span<const Rule> rules_;
    std::mt19937_64 random_;
    // A reference, not a copy: the choice must outlive the Generator.
    const GrammarChoice& choice_;
    // Filled by heredoc rules and emptied by TakeAfterLine.
    std::string afterLine_;
    int names_ = 0;
};

// The parts in order: a braced list is evaluated left to right, so every compiler makes the
// same script of a seed.
std::string Cat(std::initializer_list<std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += part;
    }
    return joined;
}

// Statements, each on its line, with what must follow its line.
std::string Statements(Generator& g, std::size_t most) {
    // Between one statement and the given most, both included.
    std::string lines;
    for (std::size_t n = 1 + g.Below(most); n > 0; --n) {
        // The statement has to be made before TakeAfterLine is called, because making it is what
        // fills the waiting lines. For a Perl heredoc this gives the line that opens EOT1, its
        // line end, and then the body with the EOT1 line, ahead of the next statement. In the
        // other forms nothing waits and the last part is empty.
        lines += Cat({g.Statement(), g.eol, g.TakeAfterLine()});
    }
    return lines;
}

using K = ConstructKind;

// ---- Php -------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 7> kPhpSingleSpecials = {"\\'", "\\\\", "\\n", "\\x41",
                                                                "\"",  "$x",   "{$x}"};
constexpr std::array<std::string_view, 26> kPhpDoubleSpecials = {
    "\\n",   "\\t",  "\\r",   "\\v", "\\e", "\\f",     "\\\\",      "\\$",        "\\\"",
    "\\x41", "\\x7", "\\101", "\\7", "\\0", "\\u{41}", "\\u{4e2d}", "\\u{1F600}", "\\q",
    "\\'",   "'",    "$ ",    "$1",  "{",   "}",       "\\u0041",   "\\{"};
// Much the same as for double quotes, but a bare double quote is offered too, since it does not
// end a heredoc. For the same reason \" is no escape there and prints its backslash.
constexpr std::array<std::string_view, 23> kPhpHeredocSpecials = {
    "\\n",  "\\t",   "\\r",   "\\v", "\\e", "\\f",     "\\\\",      "\\$",
    "\\\"", "\\x41", "\\101", "\\7", "\\0", "\\u{41}", "\\u{4e2d}", "\\q",
    "'",    "\"",    "$ ",    "$1",  "{",   "}",       "\\u0041"};
// A nowdoc has no escapes and no variables, so each of these must print as typed.
constexpr std::array<std::string_view, 5> kPhpNowdocSpecials = {"\\", "$x", "{$x}", "\"", "'"};

// Up to two body lines, each ended and each with the given indentation in front. The caller writes
// the end marker after it, indented alike, because Php takes the marker's indentation off the body
// lines. With no lines the marker directly follows the opening line, an empty heredoc.
std::string PhpHeredocBody(Generator& g, std::string_view indent,
                           std::span<const std::string_view> specials) {
    std::string body;
    for (std::size_t n = g.Below(3); n > 0; --n) {
        body += std::string(indent) + g.Content("", specials) + g.eol;
    }
    return body;
}

// One to three blocks with optional template text before, between and after them. The tag is a
// parameter so that an upper-case spelling shares the code.
std::string PhpBlocks(Generator& g, std::string_view openTag) {
    std::string script = g.Chance(40) ? g.Text() : "";
    for (std::size_t blocks = 1 + g.Below(3); blocks > 0; --blocks) {
        // Php takes its long open tag only when white space follows it, so a blank or a line end
        // is a must here.
        script += std::string(openTag) + (g.Chance(20) ? " " : g.eol);
        script += Statements(g, 4);
        // The count runs down, so 1 is the last block. Only that one may stay open: any text added
        // after it would be read as code.
        if (blocks == 1 && g.Chance(30)) {
            return script;  // the last block runs to the end of the file
        }
        script += "?>";
        // Php swallows one line end directly after the closing tag. Writing it only part of the
        // time covers both a swallowed line end and text that begins on the same line.
        script += g.Chance(60) ? g.eol : "";
        script += g.Chance(60) ? g.Text() : "";
    }
    return script;
}

constexpr std::array<std::string_view, 13> kPhpOddSpecials = {
    "\\400", "\\x",           "\\xg", "\\u{0}", "\\u{10FFFF}", "\\u{D800}", "\\u{110000}",
    "\\u{}", "\\u{00000041}", "?>",   "<?php",  "\\e",         "\\u{4e2d"};
// The lone backslash is the awkward one: as the last piece it escapes the closing quote, and the
// string runs on into the code behind it.
constexpr std::array<std::string_view, 4> kPhpOddSingleSpecials = {"?>", "\\", "\\\\\\'", "<?php"};

// A heredoc whose body has lines that begin like its end marker.
std::string PhpMarkerLikeHeredoc(Generator& g) {
    // With a letter or an underscore behind it the marker is only the start of a longer name, so
    // EOT1x is body text and the heredoc goes on to the last line. With " ," or ";" behind it the
    // marker ends the heredoc there, and what follows, the real marker included, is read as code.
    static constexpr std::array<std::string_view, 4> kAfterMarker = {"x", "_", " ,", ";"};
    const std::string marker = g.Name("EOT");
    return Cat({"<<<", marker, g.eol, g.Content("", {}), g.eol, marker,
                std::string(g.Pick(kAfterMarker)), g.eol, marker});
}

// A dollar before punctuation prints as typed. The pieces ending in a dollar depend on what comes
// next: "a$" followed by a plain "x" becomes the variable $x.
constexpr std::array<std::string_view, 8> kPhpDollarSpecials = {"$)", "$/", "$;", "$,",
                                                                "$.", "a$", "$-", "$$"};

// How a string names a variable, "N" standing for its name: read as PHP reads them, or, for
// the last few, refused (an index, a property, the deprecated "${").
constexpr std::array<std::string_view, 12> kPhpVariableUses = {
    "$N",   "{$N}",      "\\{$N}", "$$N",   "$N-",   "$N->",
    "$N?-", "<b>$N</b>", "$N ",    "$N[0]", "$N->x", "${N}"};

// Takes the name without its dollar, since the patterns bring their own: v3 in "$N->x" gives
// "$v3->x". Each pattern holds a capital N, so the search cannot fail; a new pattern needs one
// too. A variable name also takes in letters, digits and underscores that follow, so "$N" directly
// before the text "x" makes the string name $v3x instead.
std::string PhpVariableUse(Generator& g, const std::string& name) {
    std::string use(g.Pick(kPhpVariableUses));
    use.replace(use.find('N'), 1, name);
    return use;
}

// A variable given a literal, written in strings and heredocs, given another and written again.
std::string PhpInterpolatedVariable(Generator& g) {
    // Here the name has no dollar, because it goes both into code and into PhpVariableUse. The
    // append changes the value before it is read, so the string must show the joined value, and
    // the second assignment must show up only in the heredoc, after the first echo.
    const std::string name = g.Name("v");
    std::string lines = Cat({"$", name, " = ", g.Expression(" . "), ";", g.eol});
    if (g.Chance(30)) {
        lines += Cat({"$", name, " .= ", g.Literal(), ";", g.eol});
    }
    std::string inString;
    for (std::size_t n = 1 + g.Below(3); n > 0; --n) {
        inString += g.Content("\"\\$", kPhpDoubleSpecials, 20) + PhpVariableUse(g, name);
    }
    lines += Cat({"echo \"", inString, g.Content("\"\\$", {}), "\";"});
    // The second half writes the same variable from a heredoc. Its marker stands at the start of
    // its line, so no indentation is taken off the body.
    if (g.Chance(40)) {
        const std::string marker = g.Name("EOT");
        lines += Cat({g.eol, "$", name, " = ", g.Literal(), ";", g.eol, "echo <<<", marker, g.eol,
                      g.Content("", {}), PhpVariableUse(g, name), g.Content("", {}), g.eol, marker,
                      ";"});
    }
    return lines;
}

// Literals and statements that most readers of Php know have the default weight of 20 or a little
// less, while those at 1 or 2 include the ones Php refuses or that are no constant text. Adding or
// moving a rule, or changing a weight, changes the script that a seed stands for, so a seed noted
// from a failed test holds only for the table it ran with.
constexpr Rule kPhpRules[] = {
    {{"lf", K::LineEnd}, [](Generator&) { return std::string("\n"); }},
    {{"crlf", K::LineEnd}, [](Generator&) { return std::string("\r\n"); }},
    {{"cr", K::LineEnd}, [](Generator&) { return std::string("\r"); }, 5},

    {{"blocks between template text", K::Frame},
     [](Generator& g) { return PhpBlocks(g, "<?php"); }},
    {{"upper-case open tags", K::Frame}, [](Generator& g) { return PhpBlocks(g, "<?PHP"); }, 3},

    {{"html text", K::Text},
     [](Generator& g) {
         std::string text;
         for (std::size_t n = 1 + g.Below(2); n > 0; --n) {
             text += g.Content("", {}) + g.eol;
         }
         return text;
     }},
    {{"text without a line end", K::Text}, [](Generator& g) { return g.Content("", {}); }},
    {{"blank lines", K::Text}, [](Generator& g) { return g.eol + g.eol; }},
    {{"short echo tag", K::Text},
     [](Generator& g) { return "<?= " + g.Expression(" . ") + " ?>" + g.eol; }},
    {{"xml declaration in the text", K::Text},
     [](Generator& g) { return "<?xml version=\"1.0\"?>" + g.eol; },
     2},

    {{"single-quoted", K::Literal},
     [](Generator& g) { return "'" + g.Content("'\\", kPhpSingleSpecials) + "'"; }},
    {{"double-quoted", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$", kPhpDoubleSpecials) + "\""; }},
    {{"raw line end in a string", K::Literal},
     [](Generator& g) {
         return Cat({"\"", g.Content("\"\\$", {}), g.eol, g.Content("\"\\$", {}), "\""});
     },
     6},
    {{"heredoc", K::Literal},
     [](Generator& g) {
         const std::string marker = g.Name("EOT");
         // A marker in double quotes means the same to Php as a bare one; only single quotes make
         // a nowdoc.
         const std::string opening = g.Chance(50) ? marker : "\"" + marker + "\"";
         return "<<<" + opening + g.eol + PhpHeredocBody(g, "", kPhpHeredocSpecials) + marker;
     },
     8},
    {{"indented heredoc", K::Literal},
     [](Generator& g) {
         const std::string marker = g.Name("EOT");
         // The same two blanks go before each body line and before the marker, so Php removes them
         // and the text prints without them.
         return "<<<" + marker + g.eol + PhpHeredocBody(g, "  ", kPhpHeredocSpecials) + "  " +
                marker;
     },
     6},
    {{"nowdoc", K::Literal},
     [](Generator& g) {
         const std::string marker = g.Name("EOT");
         return "<<<'" + marker + "'" + g.eol + PhpHeredocBody(g, "", kPhpNowdocSpecials) + marker;
     },
     8},
    {{"heredoc indented by tabs and spaces", K::Literal},
     [](Generator& g) {
         const std::string marker = g.Name("EOT");
         // Php refuses an indentation that mixes tabs and spaces.
         return "<<<" + marker + g.eol + PhpHeredocBody(g, " \t", kPhpHeredocSpecials) + " \t" +
                marker;
     },
     1},
    {{"heredoc line less indented than its end", K::Literal},
     [](Generator& g) {
         const std::string marker = g.Name("EOT");
         // The body line has one blank and the marker two, so there is less to remove than the
         // marker asks for, and Php refuses the script.
         return "<<<" + marker + g.eol + " a" + g.eol + "  " + marker;
     },
     1},
    {{"number", K::Literal}, [](Generator& g) { return std::to_string(g.Below(100)); }, 1},
    {{"other numbers", K::Literal},
     [](Generator& g) {
         // Numbers whose printed form mostly differs from their spelling: 1.50 prints 1.5, 017 is
         // octal and prints 15, 0x1A prints 26, and 1_000 and 1e3 both print 1000. The last two
         // stand on either side of the largest 64-bit integer; the second of them becomes a float.
         static constexpr std::array<std::string_view, 8> kNumbers = {"1.5",
                                                                      "1.50",
                                                                      "017",
                                                                      "0x1A",
                                                                      "1_000",
                                                                      "1e3",
                                                                      "9223372036854775807",
                                                                      "9223372036854775808"};
         return std::string(g.Pick(kNumbers));
     },
     1},
    {{"variable", K::Literal}, [](Generator&) { return std::string("$undefined"); }, 1},
    {{"call", K::Literal}, [](Generator&) { return std::string("strtoupper('a')"); }, 1},
    {{"interpolation", K::Literal},
     [](Generator& g) { return std::string(g.Chance(50) ? "\"a$x\"" : "\"a{$x}\""); },
     1},

    {{"echo", K::Statement}, [](Generator& g) { return "echo " + g.Expression(" . ") + ";"; }},
    {{"echo list", K::Statement},
     [](Generator& g) {
         // The second expression is joined by a dot without blanks, which matters after a number:
         // in 5.'a' Php reads "5." as the number and then finds a string where an operator should
         // be.
         return Cat({"echo ", g.Expression(" . "), ", ", g.Expression("."), ";"});
     }},
    {{"print", K::Statement}, [](Generator& g) { return "print " + g.Expression(" . ") + ";"; }},
    {{"print call", K::Statement},
     [](Generator& g) { return "print(" + g.Expression(" . ") + ");"; }},
    {{"two statements on a line", K::Statement},
     [](Generator& g) {
         return Cat({"echo ", g.Expression("."), "; print ", g.Expression("."), ";"});
     },
     8},
    {{"line comment", K::Statement}, [](Generator& g) { return "// " + g.Content("?", {}); }, 8},
    {{"hash comment", K::Statement}, [](Generator& g) { return "# " + g.Content("?", {}); }, 6},
    {{"block comment", K::Statement},
     [](Generator& g) { return "/* " + g.Content("*", {}) + g.eol + " */"; },
     6},
    {{"blank line", K::Statement}, [](Generator&) { return std::string(); }, 6},
    {{"line comment ending the block", K::Statement},
     [](Generator& g) { return "// a ?>" + g.Content("<?", {}); },
     4},
    {{"variable holding a literal", K::Statement},
     [](Generator& g) {
         const std::string name = "$" + g.Name("v");
         return name + " = " + g.Expression(" . ") + ";" + g.eol + "echo " + name + ";";
     },
     6},

    {{"variable in strings", K::Statement}, PhpInterpolatedVariable, 8},
    {{"variable read into another", K::Statement},
     [](Generator& g) {
         // The point is that a value is copied when it is read. With $v1 as "x" and $v2 as "p" .
         // $v1 . "q", $v2 is "pxq"; appending $v2 makes $v1 "xpxq", and $v2 appended to itself is
         // "pxqpxq". The echo must print that and then "xpxq".
         const std::string a = "$" + g.Name("v");
         const std::string b = "$" + g.Name("v");
         std::string lines = Cat({a, " = ", g.Expression(" . "), ";", g.eol});
         // Either joined by operators or read inside a string. substr(1) takes off the dollar,
         // which PhpVariableUse adds again.
         lines += g.Chance(50)
                      ? Cat({b, " = ", g.Literal(), " . ", a, " . ", g.Literal(), ";"})
                      : Cat({b, " = \"", g.Content("\"\\$", {}), PhpVariableUse(g, a.substr(1)),
                             g.Content("\"\\$", {}), "\";"});
         lines += g.eol;
         // The source variable changes after it was read, which must leave the other one as it
         // was.
         lines += g.Chance(50) ? Cat({a, " = ", g.Literal(), ";"}) : Cat({a, " .= ", b, ";"});
         lines += g.eol + b + (g.Chance(50) ? " .= " + b : " = " + b + " . " + g.Literal());
         return Cat({lines, ";", g.eol, "echo ", b, ", ", a, ";"});
     },
     6},
    {{"undefined variable in a string", K::Literal},
     [](Generator& g) { return "\"a $" + g.Name("undefined") + " b\""; },
     1},

    {{"escapes past the basics", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$", kPhpOddSpecials) + "\""; },
     4},
    {{"single-quoted oddities", K::Literal},
     [](Generator& g) { return "'" + g.Content("'\\", kPhpOddSingleSpecials) + "'"; },
     4},
    {{"heredoc with lines like its marker", K::Literal}, PhpMarkerLikeHeredoc, 2},
    {{"closing tag in the text", K::Text},
     [](Generator& g) {
         // Outside a block the closing tag is ordinary text and prints.
         return Cat({g.Content("", {}), " ?> ", g.Content("", {}), g.eol});
     },
     3},
    {{"hash comment without a space", K::Statement},
     [](Generator& g) { return "#" + g.Content("?", {}); },
     4},
    {{"echo without a semicolon", K::Statement},
     [](Generator& g) { return "echo " + g.Expression(" . "); },
     2},
    {{"juxtaposed literals", K::Statement},
     [](Generator& g) {
         // Two literals with no operator between them: Php refuses the script.
         return Cat({"echo ", g.Literal(), " ", g.Literal(), ";"});
     },
     1},
    {{"exit", K::Statement}, [](Generator&) { return std::string("exit;"); }, 1},
    {{"top-level return", K::Statement}, [](Generator&) { return std::string("return;"); }, 1},
    {{"halt compiler", K::Statement},
     [](Generator&) { return std::string("__halt_compiler();"); },
     1},
    {{"empty statement", K::Statement}, [](Generator&) { return std::string(";"); }, 2},
    {{"comment inside the statement", K::Statement},
     [](Generator& g) { return "echo /* c */ " + g.Expression(" . ") + " /* d */;"; },
     2},
    {{"echo of print", K::Statement},
     [](Generator& g) { return "echo print " + g.Expression(" . ") + ";"; },
     2},
    {{"print inside print", K::Statement},
     [](Generator& g) {
         // print is an expression with the value 1 and takes all that stands to its right. print
         // 'a' . print 'b' first prints "b", then "a" joined with that 1, so the output is "ba1".
         return Cat({"print ", g.Literal(), " . print ", g.Literal(), ";"});
     },
     2},
    {{"print list", K::Statement},
     [](Generator& g) {
         // Unlike echo, print takes a single argument, so the comma is a syntax error.
         return Cat({"print ", g.Literal(), ", ", g.Literal(), ";"});
     },
     1},
    {{"echo call with a list", K::Statement},
     [](Generator& g) {
         // echo takes a list, but only without parentheses around it; a parenthesis holds one
         // expression, so this is refused.
         return Cat({"echo(", g.Literal(), ", ", g.Literal(), ");"});
     },
     2},
    {{"print call then more", K::Statement},
     [](Generator& g) {
         // The parentheses belong to the expression and not to print, so both literals are
         // printed. Perl reads the same shape differently.
         return Cat({"print(", g.Literal(), ") . ", g.Literal(), ";"});
     },
     2},
    {{"statement across lines", K::Statement},
     [](Generator& g) {
         return Cat({"echo ", g.Literal(), g.eol, "  . ", g.Literal(), ";"});
     },
     4},
    {{"punctuation after a dollar", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$", kPhpDollarSpecials) + "\""; },
     3},
    {{"empty blocks", K::Text},
     [](Generator& g) {
         // The second spelling has no white space after the open tag, so Php does not take it as
         // that tag. The others hold no statement that prints.
         static constexpr std::array<std::string_view, 4> kBlocks = {"<?php ?>", "<?php?>",
                                                                     "<?php\t?>", "<?php;?>"};
         return std::string(g.Pick(kBlocks)) + (g.Chance(50) ? g.eol : "");
     },
     3},
};

// ---- Perl ------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 6> kPerlSingleSpecials = {"\\'", "\\\\", "\\n",
                                                                 "\"",  "$x",   "@x"};
// \q is no escape in Perl either, but there the backslash is dropped. As in Php, a short escape
// can take in the next piece: \x4 followed by a plain 0 is \x40, an at sign.
constexpr std::array<std::string_view, 20> kPerlDoubleSpecials = {
    "\\n",   "\\t",      "\\r", "\\f", "\\e",  "\\a",  "\\0", "\\x41", "\\x4", "\\x{e9}",
    "\\101", "\\o{101}", "\\$", "\\@", "\\\"", "\\\\", "\\q", "'",     "{",    "}"};
// Characters past U+00FF: perl prints the whole string as UTF-8 then, and warns.
constexpr std::array<std::string_view, 4> kPerlWideSpecials = {"\\x{263a}", "\\N{U+263A}",
                                                               "\\x{e9}", "\\N{U+E9}"};
// Each entry is exactly two characters, the opening and the closing delimiter; PerlQuoted reads
// them by position. The hash sign works only directly after the operator, since after a blank it
// would start a comment.
constexpr std::array<std::string_view, 8> kPerlDelimiters = {"{}", "()", "[]", "<>",
                                                             "!!", "//", "||", "##"};

// Content for a quote-like operator: its delimiters only escaped.
std::string PerlQuoted(Generator& g, std::string_view op, bool interpolates) {
    // Both delimiters go into the forbidden set, because a bare one would end the literal early or
    // upset the nesting of a bracket pair. A literal that interpolates also forbids the two
    // sigils, so that no variable is named by chance.
    const std::string_view pair = g.Pick(kPerlDelimiters);
    std::string forbidden = interpolates ? "\\$@" : "\\";
    forbidden += pair;
    // The specials are views, so this string has to live until Content has returned.
    const std::string escapedOpen = "\\" + std::string(1, pair[0]);
    const std::array<std::string_view, 2> own = {"\\\\", escapedOpen};
    std::vector<std::string_view> specials(own.begin(), own.end());
    if (interpolates) {
        for (std::string_view special : kPerlDoubleSpecials) {
            // An escape that contains one of the delimiters is left out: with braces as the pair,
            // \x{e9}, \o{101} and the single braces are dropped, while \x41 stays.
            if (special.find_first_of(pair) == std::string_view::npos) {
                specials.push_back(special);
            }
        }
    }
    return std::string(op) + pair[0] + g.Content(forbidden, specials) + pair[1];
}

std::string PerlHeredoc(Generator& g, std::string_view opening, std::string_view indent,
                        bool interpolates) {
    // Returns only the opening, such as <<"EOT1", and queues the body with its end marker in
    // AfterLine, because Perl reads a heredoc's body from the line after the statement's line.
    // Several heredocs on one line queue their bodies in the order of the calls, which has to be
    // the order of their openings. The interpolates flag must fit the quote: false for a
    // single-quoted marker, true for a bare or double-quoted one.
    const std::string marker = g.Name("EOT");
    // Anything other than the two quotes gives a bare marker.
    const std::string_view quote = opening == "'" ? "'" : opening == "\"" ? "\"" : "";
    std::string& body = g.AfterLine();
    for (std::size_t n = g.Below(3); n > 0; --n) {
        body += std::string(indent) +
                (interpolates ? g.Content("\\$@", kPerlDoubleSpecials) : g.Content("", {})) + g.eol;
    }
    body += std::string(indent) + marker + g.eol;
    // With an indentation the opening gets the tilde, which tells Perl to take the indentation off
    // the body and to accept an indented marker. Without the tilde an indented marker would not
    // end the heredoc.
    return std::string("<<") + (indent.empty() ? "" : "~") + std::string(quote) + marker +
           std::string(quote);
}

constexpr std::array<std::string_view, 7> kPerlCaseSpecials = {"\\u", "\\l", "\\U", "\\L",
                                                               "\\E", "\\Q", "\\F"};

// The edges of Perl's escapes. \400 is character 256 here and does not wrap to a byte as in Php.
// \cA is character 1 and \c? is 127; \08 is a NUL and then the digit 8. \x{41 lacks its brace and
// \o{} has no digits, so Perl refuses the script.
constexpr std::array<std::string_view, 14> kPerlOddSpecials = {
    "\\400",
    "\\x{100}",
    "\\x{ff}",
    "\\x{}",
    "\\x{ 41 }",
    "\\N{U+E9}",
    "\\cA",
    "\\c?",
    "\\o{}",
    "\\8",
    "\\08",
    "\\x{41",
    "\\N{LATIN SMALL LETTER E WITH ACUTE}",
    "\\1"};
// Unlike in Php, a dollar before punctuation names one of Perl's own variables, and the string
// prints its value: "$/" is the input record separator, a line feed unless it was changed. "@-" is
// an array of Perl's own, whereas an at sign before a blank is plain text.
constexpr std::array<std::string_view, 10> kPerlSigilSpecials = {"$)", "$/", "$;", "$,", "$.",
                                                                 "@-", "@)", "a@", "@ ", "$ "};

// The long names the English module gives to two of Perl's variables: what print writes after its
// arguments, and what it writes between them. Assigning either changes the prints that come after
// it.
constexpr std::array<std::string_view, 4> kPerlEnglishSeparators = {
    "$ORS", "$OFS", "$OUTPUT_RECORD_SEPARATOR", "$OUTPUT_FIELD_SEPARATOR"};
// A Perl literal may be a heredoc, so a rule here has one more duty than in the other tables:
// where it ends a line inside its statement, the waiting bodies belong directly after that line
// end.
constexpr Rule kPerlRules[] = {
    {{"lf", K::LineEnd}, [](Generator&) { return std::string("\n"); }},
    {{"crlf", K::LineEnd}, [](Generator&) { return std::string("\r\n"); }},
    {{"cr", K::LineEnd}, [](Generator&) { return std::string("\r"); }, 5},

    {{"statements", K::Frame}, [](Generator& g) { return Statements(g, 6); }},
    {{"shebang", K::Frame},
     [](Generator& g) { return "#!/usr/bin/perl" + g.eol + Statements(g, 6); }},
    {{"strict and warnings", K::Frame},
     [](Generator& g) {
         return "#!/usr/bin/perl" + g.eol + "use strict;" + g.eol + "use warnings;" + g.eol +
                Statements(g, 6);
     }},
    {{"data after __END__", K::Frame},
     [](Generator& g) { return Statements(g, 6) + "__END__" + g.eol + "print \"x\";" + g.eol; },
     8},

    {{"data after __DATA__", K::Frame},
     [](Generator& g) { return Statements(g, 6) + "__DATA__" + g.eol + "print \"x\";" + g.eol; },
     4},
    {{"pod after a last statement without a semicolon", K::Frame},
     [](Generator& g) {
         // The print has no semicolon, and a heredoc it may have drawn needs its body right after
         // this line, before the blank line and the pod begin.
         return Cat({Statements(g, 3), "print ", g.Literal(), g.eol, g.TakeAfterLine(), g.eol,
                     "=pod", g.eol, g.eol, "=cut", g.eol});
     },
     2},
    {{"use utf8", K::Frame},
     [](Generator& g) { return "use utf8;" + g.eol + Statements(g, 6); },
     2},
    {{"binmode to UTF-8", K::Frame},
     [](Generator& g) { return "binmode STDOUT, ':encoding(UTF-8)';" + g.eol + Statements(g, 6); },
     2},
    {{"use open with :std", K::Frame},
     [](Generator& g) { return "use open qw(:std :utf8);" + g.eol + Statements(g, 6); },
     2},
    {{"shebang with -l", K::Frame},
     [](Generator& g) { return "#!/usr/bin/perl -l" + g.eol + Statements(g, 6); },
     2},
    {{"shebang with -w", K::Frame},
     [](Generator& g) { return "#!/usr/bin/perl -w" + g.eol + Statements(g, 6); },
     3},

    {{"single-quoted", K::Literal},
     [](Generator& g) { return "'" + g.Content("'\\", kPerlSingleSpecials) + "'"; }},
    {{"double-quoted", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$@", kPerlDoubleSpecials) + "\""; }},
    {{"wide character escape", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$@", kPerlWideSpecials) + "\""; },
     2},
    {{"q with a delimiter", K::Literal}, [](Generator& g) { return PerlQuoted(g, "q", false); }, 1},
    {{"qq with a delimiter", K::Literal},
     [](Generator& g) { return PerlQuoted(g, "qq", true); },
     1},
    {{"heredoc", K::Literal},
     [](Generator& g) { return PerlHeredoc(g, g.Chance(50) ? "\"" : "", "", true); },
     8},
    {{"single-quoted heredoc", K::Literal},
     [](Generator& g) { return PerlHeredoc(g, "'", "", false); },
     6},
    {{"indented heredoc", K::Literal},
     [](Generator& g) { return PerlHeredoc(g, "\"", "  ", true); },
     6},
    {{"raw line end in a string", K::Literal},
     [](Generator& g) {
         return Cat({"\"", g.Content("\"\\$@", {}), g.eol, g.Content("\"\\$@", {}), "\""});
     },
     6},
    {{"number", K::Literal}, [](Generator& g) { return std::to_string(g.Below(100)); }, 1},
    {{"variable", K::Literal}, [](Generator&) { return std::string("$undefined"); }, 1},
    {{"call", K::Literal}, [](Generator&) { return std::string("uc('a')"); }, 1},
    {{"interpolation", K::Literal},
     [](Generator& g) {
         // Each string reads a variable that the script has not set. In the last one Perl reads an
         // element of the array @x, not the scalar $x.
         static constexpr std::array<std::string_view, 4> kUses = {"\"a$x\"", "\"a@x\"", "\"${x}\"",
                                                                   "\"$x[0]\""};
         return std::string(g.Pick(kUses));
     },
     1},

    {{"print", K::Statement}, [](Generator& g) { return "print " + g.Expression(" . ") + ";"; }},
    {{"print list", K::Statement},
     [](Generator& g) {
         return Cat({"print ", g.Expression(" . "), ", ", g.Expression("."), ";"});
     }},
    {{"print call", K::Statement},
     [](Generator& g) { return "print(" + g.Expression(" . ") + ");"; }},
    {{"print to STDOUT", K::Statement},
     [](Generator& g) { return "print STDOUT " + g.Expression(" . ") + ";"; },
     8},
    {{"two statements on a line", K::Statement},
     [](Generator& g) {
         return Cat({"print ", g.Expression("."), "; print ", g.Expression("."), ";"});
     },
     8},
    {{"comment", K::Statement}, [](Generator& g) { return "# " + g.Content("", {}); }, 8},
    {{"blank line", K::Statement}, [](Generator&) { return std::string(); }, 6},
    {{"pod block", K::Statement},
     [](Generator& g) {
         // Perl takes a pod command only at the start of a line, so the rule begins with a line
         // end of its own. From =pod to the =cut line nothing is run.
         return g.eol + "=pod" + g.eol + g.Content("", {}) + g.eol + g.eol + "=cut" + g.eol;
     },
     4},
    {{"lexical holding a literal", K::Statement},
     [](Generator& g) {
         const std::string name = "$" + g.Name("v");
         std::string line = "my " + name + " = " + g.Expression(" . ") + ";" + g.eol;
         // The first line may have opened a heredoc, whose body must come before the print line.
         line += g.TakeAfterLine();
         return line + "print " + name + ";";
     },
     6},

    {{"print to STDERR", K::Statement},
     [](Generator& g) { return "print STDERR " + g.Expression(" . ") + ";"; },
     2},
    {{"printf", K::Statement},
     [](Generator& g) { return "printf " + g.Expression(" . ") + ";"; },
     2},
    {{"printf with a format", K::Statement},
     [](Generator& g) { return "printf(\"%s|\", " + g.Expression(" . ") + ");"; },
     2},
    {{"parenthesised print then more", K::Statement},
     [](Generator& g) {
         // Perl takes the parentheses as print's whole argument list, so print ('a') . 'b' prints
         // only "a" and drops the joined value.
         return Cat({"print (", g.Literal(), ") . ", g.Literal(), ";"});
     },
     2},
    {{"say with the feature", K::Statement},
     [](Generator& g) { return "use feature 'say'; say " + g.Expression(" . ") + ";"; },
     2},
    {{"say without the feature", K::Statement},
     [](Generator& g) { return "say " + g.Expression(" . ") + ";"; },
     1},
    {{"case escapes", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$@", kPerlCaseSpecials) + "\""; },
     2},
    {{"output record separator", K::Statement},
     [](Generator&) { return std::string("$\\ = \"!\";"); },
     1},
    {{"list separator", K::Statement}, [](Generator&) { return std::string("$, = \"-\";"); }, 1},
    {{"exit", K::Statement}, [](Generator&) { return std::string("exit;"); }, 1},
    {{"repetition", K::Literal}, [](Generator& g) { return "(" + g.Literal() + " x 2)"; }, 1},
    {{"qw list", K::Literal}, [](Generator&) { return std::string("qw(a b)"); }, 1},
    {{"juxtaposed literals", K::Statement},
     [](Generator& g) {
         // Refused by Perl, as there is no operator between the two strings.
         return Cat({"print ", g.Literal(), " ", g.Literal(), ";"});
     },
     1},
    {{"trailing comma", K::Statement},
     [](Generator& g) {
         return Cat({"print ", g.Expression(" . "), ", ", g.Literal(), ",;"});
     },
     2},
    {{"pod heading", K::Statement},
     [](Generator& g) { return "=head1 " + g.Content("", {}) + g.eol + "=cut"; },
     2},
    {{"bare =cut", K::Statement}, [](Generator&) { return std::string("=cut"); }, 1},
    {{"print to a block filehandle", K::Statement},
     [](Generator& g) { return "print {*STDOUT} " + g.Expression(" . ") + ";"; },
     1},
    {{"print without arguments", K::Statement},
     [](Generator&) { return std::string("print;"); },
     1},
    {{"escapes past the basics", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$@", kPerlOddSpecials) + "\""; },
     3},
    {{"punctuation after a sigil", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\$@", kPerlSigilSpecials) + "\""; },
     3},
    {{"lexical appended to", K::Statement},
     [](Generator& g) {
         // Each of the first two lines is followed by its own waiting bodies. Taking them once at
         // the end would put the first heredoc's body below the second assignment, where Perl
         // would not look for it.
         const std::string name = "$" + g.Name("v");
         std::string lines = Cat({"my ", name, " = ", g.Literal(), ";", g.eol, g.TakeAfterLine()});
         lines += Cat({name, " .= ", g.Literal(), ";", g.eol, g.TakeAfterLine()});
         return lines + "print " + name + ";";
     },
     2},
    {{"lexical in a string", K::Statement},
     [](Generator& g) {
         const std::string name = "$" + g.Name("v");
         std::string lines = "my " + name + " = " + g.Literal() + ";" + g.eol + g.TakeAfterLine();
         lines += "my " + name + "_s = \"" + g.Content("\"\\$@", kPerlDoubleSpecials) + name +
                  (g.Chance(50) ? "" : " ") + g.Content("\"\\$@", kPerlDoubleSpecials) + "\";" +
                  g.eol;
         // Reads the variable in three ways: in a string where ">" ends its name, through a second
         // lexical that took it in from a string, and in qq. The suffix _s makes that second name
         // a variable of its own.
         return lines + "print \"<" + name + ">\", " + name + "_s, qq{" + name + "};";
     },
     3},
    {{"lexical read into another", K::Statement},
     [](Generator& g) {
         // With $v1 as "x" and $v2 as "p" . $v1, $v2 is "px"; then $v1 = $v2 . $v1 gives "pxx",
         // and the print writes "pxpxx". The old value of $v1 has to be used on the right while
         // the new one is being made.
         const std::string a = "$" + g.Name("v");
         const std::string b = "$" + g.Name("v");
         std::string lines = Cat({"my ", a, " = ", g.Literal(), ";", g.eol, g.TakeAfterLine()});
         lines += Cat({"my ", b, " = ", g.Literal(), " . ", a, ";", g.eol, g.TakeAfterLine()});
         lines += Cat({a, " = ", b, " . ", a, ";", g.eol, g.TakeAfterLine()});
         return lines + "print " + b + ", " + a + ";";
     },
     4},
    {{"heredoc with a blank before its quoted marker", K::Literal},
     [](Generator& g) {
         // Perl allows a blank after << only before a quoted marker, so one of the two quotes is
         // always passed. substr(2) takes off the << that PerlHeredoc returns, so that the blank
         // can be put behind a new one; the queued body is not touched.
         const bool quoted = g.Chance(50);
         return "<< " + PerlHeredoc(g, quoted ? "\"" : "'", "", quoted).substr(2);
     },
     3},
    {{"heredoc whose marker a backslash quotes", K::Literal},
     [](Generator& g) { return "<<\\" + PerlHeredoc(g, "", "", false).substr(2); },
     3},
    {{"two heredoc assignments on a line", K::Statement},
     [](Generator& g) {
         // Both openings stand on one line, so both bodies wait and follow it in turn, the
         // assigned one first and the appended one second.
         const std::string name = "$" + g.Name("v");
         return Cat({"my ", name, " = ", PerlHeredoc(g, "\"", "", true), "; ", name,
                     " .= ", PerlHeredoc(g, "\"", "", true), "; print ", name, ";"});
     },
     2},
    {{"heredocs of a line in two variables", K::Statement},
     [](Generator& g) {
         // Three bodies follow a single line in the order in which they were opened: the one for
         // the first variable, the one for the second, then the one printed directly. The print
         // writes them in another order, so mixing up the bodies would show in the output.
         const std::string a = "$" + g.Name("v");
         const std::string b = "$" + g.Name("v");
         return Cat({"my ", a, " = ", PerlHeredoc(g, "\"", "", true), "; my ", b, " = ",
                     PerlHeredoc(g, "'", "", false), "; print ", b, ", ",
                     PerlHeredoc(g, "", "", true), ", ", a, ";"});
     },
     2},
    {{"two heredocs in a list", K::Statement},
     [](Generator& g) {
         // Assigns two heredocs through a list and prints nothing itself.
         return Cat({"my (", "$", g.Name("v"), ", $", g.Name("v"), ") = (",
                     PerlHeredoc(g, "\"", "", true), ", ", PerlHeredoc(g, "\"", "", true), ");"});
     },
     1},
    {{"statement across lines", K::Statement},
     [](Generator& g) {
         return Cat({"print", g.eol, "  ", g.Expression(" . "), ";"});
     },
     4},
    {{"comment inside a statement", K::Statement},
     [](Generator& g) {
         // The comment takes up the rest of the first line only; the statement goes on below it.
         return Cat({"print # c", g.eol, "  ", g.Expression(" . "), ";"});
     },
     2},
    {{"true value", K::Statement}, [](Generator&) { return std::string("1;"); }, 1},
    {{"English name of a separator assigned", K::Statement},
     [](Generator& g) {
         return Cat({"use English;", g.eol, std::string(g.Pick(kPerlEnglishSeparators)), " = ",
                     g.Literal(), ";", g.eol, "print ", g.Literal(), ", ", g.Literal(), ";"});
     },
     1},
    {{"lexical of an English name", K::Statement},
     [](Generator& g) {
         // my makes a new lexical that hides the module's name, so unlike a plain assignment this
         // leaves print's separators alone.
         const std::string name(g.Pick(kPerlEnglishSeparators));
         return Cat({"use English;", g.eol, "my ", name, " = ", g.Literal(), ";", g.eol, "print ",
                     g.Literal(), ", ", name, ";"});
     },
     1},
    {{"heredoc whose marker has a trailing blank", K::Literal},
     [](Generator& g) {
         // An end marker has to be the whole line, so the one with a blank behind it is body text
         // and the next line ends the heredoc. The script therefore prints two lines, the second
         // being the marker and its blank.
         const std::string marker = g.Name("EOT");
         g.AfterLine() += Cat({g.Content("\\$@", {}), g.eol, marker, " ", g.eol, marker, g.eol});
         return "<<\"" + marker + "\"";
     },
     1},
};

// ---- JavaScript ------------------------------------------------------------------------------

constexpr std::array<std::string_view, 3> kJsReadOnlyGlobals = {"undefined", "NaN", "Infinity"};

constexpr std::array<std::string_view, 20> kJsQuotedSpecials = {"\\n",
                                                                "\\t",
                                                                "\\r",
                                                                "\\b",
                                                                "\\f",
                                                                "\\v",
                                                                "\\0",
                                                                "\\x41",
                                                                "\\u0041",
                                                                "\\u4e2d",
                                                                "\\u{1F600}",
                                                                "\\u{41}",
                                                                "\\'",
                                                                "\\\"",
                                                                "\\\\",
                                                                "\\/",
                                                                "\\q",
                                                                "\\u2028",
                                                                "\\ud83d\\ude00",
                                                                "$"};
// \101 is octal for 65, the letter A, \8 is just the digit, and \1a is character 1 followed by an
// "a". Strict mode refuses these, so the same literal may be fine in one frame and an error in
// another.
constexpr std::array<std::string_view, 4> kJsOctalSpecials = {"\\101", "\\7", "\\8", "\\1a"};
// The lone dollar cannot grow into a substitution: no piece, plain or special, begins with an
// opening brace. The escaped form \${ prints the two characters.
constexpr std::array<std::string_view, 9> kJsTemplateSpecials = {
    "\\`", "\\n", "\\x41", "\\u{41}", "$", "}", "\"", "'", "\\${"};

// The quote in use and the backslash are forbidden as plain characters, so both come in only
// through the specials, where they are escaped.
std::string JsQuoted(Generator& g, char quote, std::span<const std::string_view> specials) {
    const std::string q(1, quote);
    return q + g.Content(q + "\\", specials) + q;
}

// The statements as a script element's, its tag lines ending in LF as node's runner needs.
std::string JsScriptElement(Generator& g, bool commentLines) {
    // Only the statements keep a bare CR as their line end; the tag lines then get CRLF, which
    // holds the LF they need.
    const std::string tagEnd = g.eol == "\r" ? "\r\n" : g.eol;
    std::string script = "<script language=\"JavaScript\">" + tagEnd;
    // JavaScript reads this opening as a comment up to the line end, so the line does nothing.
    script += commentLines ? "<!--" + g.eol : "";
    script += Statements(g, 6);
    // There are three cases. With comment lines the closing one ends like a tag line. Without them
    // and with CR as the line end, an LF completes the last statement's CR, so that the closing
    // tag starts a new line. Otherwise the last statement has already ended its line and nothing
    // is added.
    script += commentLines ? "//-->" + tagEnd : g.eol == "\r" ? "\n" : "";
    return script + "</script>" + tagEnd;
}

std::string JsWrite(Generator& g, std::string_view call, std::string_view end) {
    // The end is the caller's, a semicolon, nothing, or the start of what follows on the same
    // line.
    return std::string(call) + "(" + g.Expression(" + ") + ")" + std::string(end);
}

// Templates are stricter than quoted strings: \101 is refused in them even outside strict mode, as
// are the short \x4 and the code point past the last one. The backslash with a raw LF is a line
// continuation and prints nothing; it is an LF whatever line end the script uses.
constexpr std::array<std::string_view, 5> kJsOddTemplateSpecials = {"\\0", "\\101", "\\\n",
                                                                    "\\u{110000}", "\\x4"};

// A function expression called where it stands, its statements on lines of their own.
std::string JsInvokedFunction(Generator& g) {
    // Each pair is what opens and what closes the call. The second begins with a semicolon, which
    // keeps it apart from a line before it that has none. The fifth ends without one, so if the
    // next line starts with a parenthesis, JavaScript reads that line as a further call on the
    // result.
    static constexpr std::array<std::array<std::string_view, 2>, 6> kWrappers{{
        {"(function(){", "})();"},
        {";(function () {", "}())"},
        {"!function(){", "}();"},
        {"(() => {", "})();"},
        {"(function () {", "})()"},
        {"(function f() {", "})();"},  // named: not read
    }};
    const auto& [open, close] = g.Pick(kWrappers);
    // The directive counts only as the first statement of the body, so it goes ahead of the
    // others. It makes this function strict and leaves the code around it as it was.
    std::string body = g.Chance(25) ? "  'use strict';" + g.eol : "";
    for (std::size_t n = 1 + g.Below(4); n > 0; --n) {
        // The statement may be another function of this kind, so functions can nest.
        body += "  " + g.Statement() + g.eol;
    }
    return Cat({std::string(open), g.eol, body, std::string(close)});
}

// Besides strings the table mixes strict and sloppy code, hoisting and scopes, so a statement's
// meaning can depend on the frame or the function around it. Constructs that JavaScript rejects
// have low weights, since a single one spoils the whole script.
constexpr Rule kJavaScriptRules[] = {
    {{"lf", K::LineEnd}, [](Generator&) { return std::string("\n"); }},
    {{"crlf", K::LineEnd}, [](Generator&) { return std::string("\r\n"); }},
    {{"cr", K::LineEnd}, [](Generator&) { return std::string("\r"); }, 5},

    {{"script element", K::Frame}, [](Generator& g) { return JsScriptElement(g, false); }},
    {{"script element with comment lines", K::Frame},
     [](Generator& g) { return JsScriptElement(g, true); }},
    {{"file of its own", K::Frame}, [](Generator& g) { return Statements(g, 6); }},
    {{"strict file", K::Frame},
     [](Generator& g) {
         return std::string(g.Chance(50) ? "'use strict';" : "\"use strict\"") + g.eol +
                Statements(g, 6);
     },
     10},

    {{"double-quoted", K::Literal},
     [](Generator& g) { return JsQuoted(g, '"', kJsQuotedSpecials); }},
    {{"single-quoted", K::Literal},
     [](Generator& g) { return JsQuoted(g, '\'', kJsQuotedSpecials); }},
    {{"legacy octal escape", K::Literal},
     [](Generator& g) { return JsQuoted(g, '"', kJsOctalSpecials); },
     6},
    {{"line continuation", K::Literal},
     [](Generator& g) {
         // A backslash before a line end continues the string on the next line, and neither of
         // them is part of it: the text before and after prints joined. CRLF counts as one line
         // end here.
         return Cat({"\"", g.Content("\"\\", {}), "\\", g.eol, g.Content("\"\\", {}), "\""});
     },
     6},
    {{"template literal", K::Literal},
     [](Generator& g) {
         std::string text = "`" + g.Content("`\\${}", kJsTemplateSpecials);
         // JavaScript reads a raw CR or CRLF inside a template as LF, so this line end prints as
         // LF whichever one the script uses.
         text += g.Chance(50) ? g.eol + g.Content("`\\${}", kJsTemplateSpecials) : "";
         return text + "`";
     },
     8},
    {{"number", K::Literal}, [](Generator& g) { return std::to_string(g.Below(100)); }, 1},
    {{"undeclared name", K::Literal}, [](Generator&) { return std::string("undeclared"); }, 1},
    {{"call", K::Literal}, [](Generator&) { return std::string("String.fromCharCode(65)"); }, 1},
    {{"template substitution", K::Literal},
     [](Generator&) { return std::string("`a${'b'}c`"); },
     1},

    {{"document.write", K::Statement},
     [](Generator& g) { return JsWrite(g, "document.write", ";"); }},
    {{"document.writeln", K::Statement},
     [](Generator& g) { return JsWrite(g, "document.writeln", ";"); }},
    {{"write with several arguments", K::Statement},
     [](Generator& g) {
         // The arguments are written one after the other with nothing between them.
         return Cat({"document.write(", g.Expression(" + "), ", ", g.Expression("+"), ");"});
     },
     8},
    {{"no semicolon", K::Statement},
     [](Generator& g) { return JsWrite(g, "document.write", ""); },
     8},
    {{"two statements on a line", K::Statement},
     [](Generator& g) {
         return Cat({JsWrite(g, "document.write", "; "), JsWrite(g, "document.writeln", ";")});
     },
     8},
    {{"line comment", K::Statement}, [](Generator& g) { return "// " + g.Content("", {}); }, 8},
    {{"block comment", K::Statement},
     [](Generator& g) { return "/* " + g.Content("*", {}) + g.eol + " */"; },
     6},
    {{"html comment line", K::Statement},
     [](Generator& g) { return "<!-- " + g.Content("", {}); },
     4},
    {{"blank line", K::Statement}, [](Generator&) { return std::string(); }, 6},
    {{"var holding a literal", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("v");
         return "var " + name + " = " + g.Expression(" + ") + ";" + g.eol + "document.write(" +
                name + ");";
     },
     6},
    {{"const holding a literal", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("c");
         return "const " + name + " = " + g.Expression(" + ") + ";" + g.eol + "document.write(" +
                name + ");";
     },
     6},
    {{"variable read into another", K::Statement},
     [](Generator& g) {
         // With v1 as "x" and v2 as "p" + v1 + v1, v2 is "pxx"; v1 = v2 + "q" gives "pxxq", and v2
         // added to itself is "pxxpxx". The write must give "pxxpxx" and then "pxxq", which shows
         // that each read took the value of its moment.
         const std::string a = g.Name("v");
         const std::string b = g.Name("v");
         std::string lines = "var " + a + " = " + g.Literal() + ";" + g.eol;
         lines += "let " + b + " = " + g.Literal() + " + " + a + " + " + a + ";" + g.eol;
         lines += a + " = " + b + " + " + g.Literal() + ";" + g.eol;
         lines += b + (g.Chance(50) ? " += " + b : " = " + b + " + " + g.Literal()) + ";" + g.eol;
         return lines + "document.write(" + b + ", " + a + ");";
     },
     6},
    {{"variable holding a number", K::Statement},
     [](Generator& g) {
         // Next to a string the number is joined as text: 5 with the literals "a" and "b" writes
         // 5, then a5, then 5b. If the literal drawn is a number itself, the plus adds the two
         // instead.
         const std::string name = g.Name("n");
         return Cat({"var ", name, " = ", std::to_string(g.Below(1000)), ";", g.eol,
                     "document.write(", name, ", ", g.Literal(), " + ", name, ", ", name, " + ",
                     g.Literal(), ");"});
     },
     3},
    {{"html close comment after a block comment's line end", K::Statement},
     [](Generator& g) {
         // "-->" opens a comment only where nothing but white space and comments stands before it
         // on its line. The block comment holds a line end, so the rule is met although the write
         // began on the line above. The star is forbidden in that comment so that its text cannot
         // close it early.
         return Cat({JsWrite(g, "document.write", ""), " /* ", g.Content("*", {}), g.eol, " */ ",
                     g.Chance(50) ? "/* c */ " : "", "--> ", g.Content("", {})});
     },
     3},
    {{"variable appended to", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("v");
         return Cat({"var ", name, " = ", g.Literal(), ";", g.eol, name, " += ", g.Literal(), ";",
                     g.eol, "document.write(", name, ");"});
     },
     6},

    {{"parenthesised expression statement", K::Statement},
     [](Generator& g) { return "(" + g.Literal() + ");"; },
     3},
    {{"template expression statement", K::Statement},
     [](Generator& g) { return "`" + g.Content("`\\${}", {}) + "`;"; },
     2},
    {{"html close comment line", K::Statement},
     [](Generator& g) { return "--> " + g.Content("", {}); },
     2},
    {{"html open comment after a statement", K::Statement},
     [](Generator& g) { return JsWrite(g, "document.write", "; <!-- ") + g.Content("", {}); },
     2},
    {{"let declared twice", K::Statement},
     [](Generator& g) {
         // A second let of one name in a scope is a syntax error, so nothing in the script runs
         // and nothing is written.
         const std::string name = g.Name("v");
         return Cat({"let ", name, " = ", g.Literal(), ";", g.eol, "let ", name, " = ", g.Literal(),
                     ";", g.eol, "document.write(", name, ");"});
     },
     1},
    {{"const appended to", K::Statement},
     [](Generator& g) {
         // Changing a const fails only when the line is reached, so what earlier statements wrote
         // is already out.
         const std::string name = g.Name("c");
         return Cat({"const ", name, " = ", g.Literal(), ";", g.eol, name, " += ", g.Literal(), ";",
                     g.eol, "document.write(", name, ");"});
     },
     1},
    {{"var of a global that is not writable", K::Statement},
     [](Generator& g) {
         // At the top level these names belong to properties that cannot be written: the
         // assignment is ignored, and the write gives the global's own value. Strict mode throws
         // instead, and inside a function the var is a real local that does take the literal.
         const std::string name(g.Pick(kJsReadOnlyGlobals));
         return Cat({"var ", name, " = ", g.Literal(), ";", g.eol, "document.write(", name, ");"});
     },
     1},
    {{"var used before its declaration", K::Statement},
     [](Generator& g) {
         // The declaration is hoisted but its value is not, so the write gives the word
         // "undefined".
         const std::string name = g.Name("v");
         return Cat({"document.write(", name, ");", g.eol, "var ", name, " = ", g.Literal(), ";"});
     },
     1},
    {{"write with no arguments", K::Statement},
     [](Generator& g) {
         // write() adds nothing, while writeln() still adds its line end.
         return std::string(g.Chance(50) ? "document.write();" : "document.writeln();");
     },
     2},
    {{"trailing comma in the call", K::Statement},
     [](Generator& g) { return "document.write(" + g.Expression(" + ") + ", );"; },
     2},
    {{"bad escape", K::Literal},
     [](Generator& g) {
         // The first four are syntax errors. The last is valid, but it is half of a surrogate
         // pair, which has no UTF-8 form of its own.
         static constexpr std::array<std::string_view, 5> kBad = {
             "\"\\x4\"", "\"\\u00\"", "\"\\u{110000}\"", "\"\\u{}\"", "'\\ud800'"};
         return std::string(g.Pick(kBad));
     },
     1},
    {{"template escapes", K::Literal},
     [](Generator& g) { return "`" + g.Content("`\\${}", kJsOddTemplateSpecials) + "`"; },
     2},
    {{"write by subscript", K::Statement},
     [](Generator& g) { return "document['write'](" + g.Expression(" + ") + ");"; },
     1},
    {{"call on what write returns", K::Statement},
     [](Generator& g) {
         // The first call writes its literal and returns undefined; calling that throws, so the
         // second literal is not written.
         return Cat({"document.write(", g.Literal(), ")(", g.Literal(), ");"});
     },
     1},
    {{"block statement", K::Statement},
     [](Generator& g) { return "{ " + JsWrite(g, "document.write", "; }"); },
     2},
    {{"line separator in a comment", K::Statement},
     [](Generator& g) { return "// a\u2028" + JsWrite(g, "document.write", ";"); },
     2},
    {{"raw line separator in a string", K::Literal},
     [](Generator& g) {
         // U+2028 and U+2029 end a line in code, as in a line comment, yet JavaScript allows them
         // raw inside a quoted string, where they print as themselves.
         return Cat({"\"", g.Content("\"\\", {}), "\u2028\u2029", g.Content("\"\\", {}), "\""});
     },
     2},
    {{"line continuation by a line separator", K::Literal},
     [](Generator& g) {
         // After a backslash, U+2028 continues the line like any other line end and is not part of
         // the string.
         return Cat({"'", g.Content("'\\", {}), "\\\u2028", g.Content("'\\", {}), "'"});
     },
     2},
    {{"comma operator", K::Statement},
     [](Generator& g) {
         // The comma operator runs both calls from left to right inside one statement.
         return Cat({"document.write(", g.Literal(), "), document.writeln(", g.Literal(), ");"});
     },
     2},
    {{"writeln with several arguments", K::Statement},
     [](Generator& g) {
         // The line end comes once, after the last argument.
         return Cat({"document.writeln(", g.Literal(), ", ", g.Literal(), ");"});
     },
     3},
    {{"escaped name", K::Statement},
     [](Generator& g) { return JsWrite(g, "document.wr\\u0069te", ";"); },
     1},
    {{"two declarators", K::Statement},
     [](Generator& g) {
         // The plus joins the two values, unless both literals drawn are numbers, which it adds.
         const std::string a = g.Name("v");
         const std::string b = g.Name("v");
         return Cat({"var ", a, " = ", g.Literal(), ", ", b, " = ", g.Literal(), ";", g.eol,
                     "document.write(", a, " + ", b, ");"});
     },
     2},
    {{"variable reassigned", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("v");
         return Cat({"var ", name, " = ", g.Literal(), ";", g.eol, name, " = ", g.Literal(), ";",
                     g.eol, "document.write(", name, ");"});
     },
     2},
    {{"variable used twice", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("v");
         return Cat({"let ", name, " = ", g.Literal(), ";", g.eol, "document.write(", name, " + ",
                     name, ");"});
     },
     2},
    {{"statement across lines", K::Statement},
     [](Generator& g) {
         // The rule ends its own line, so Statements leaves a blank line after it.
         return Cat({"document.write(", g.Literal(), g.eol, "  + ", g.Literal(), ")", g.eol});
     },
     4},
    {{"function called where it stands", K::Statement}, JsInvokedFunction, 6},
    {{"assignment without a declaration", K::Statement},
     [](Generator& g) {
         // Outside strict mode this makes a global variable; in strict mode the assignment throws
         // and nothing is written.
         const std::string name = g.Name("v");
         return Cat({name, " = ", g.Literal(), ";", g.eol, "document.write(", name, ");"});
     },
     2},
    {{"strict mode's reserved word as a name", K::Statement},
     [](Generator& g) {
         // yield is an ordinary name in sloppy code and reserved in strict code, so the frame
         // decides whether this runs.
         return Cat({"var yield = ", g.Literal(), "; document.write(yield);"});
     },
     1},
    {{"function building its html", K::Statement},
     [](Generator& g) {
         // A common shape in published pages: a local string that is started, added to and
         // written, all inside a function that is called at once. The appended part is a whole
         // expression, so it is evaluated before it joins what the variable held.
         const std::string name = g.Name("html");
         const std::string declaration = g.Chance(50) ? "var " : "let ";
         return Cat({"(function(){",
                     g.eol,
                     "  ",
                     declaration,
                     name,
                     " = ",
                     g.Literal(),
                     ";",
                     g.eol,
                     "  ",
                     name,
                     " += ",
                     g.Expression(" + "),
                     ";",
                     g.eol,
                     "  document.write(",
                     name,
                     ");",
                     g.eol,
                     "})();"});
     },
     6},
    {{"variable hidden in a function", K::Statement},
     [](Generator& g) {
         // The inner var is another variable that hides the outer one during the call. With "x"
         // outside and "y" inside the script writes "yx": the outer value is unchanged afterwards.
         const std::string name = g.Name("v");
         return Cat({"var ", name, " = ", g.Literal(), ";", g.eol, "(function(){ var ", name, " = ",
                     g.Literal(), "; document.write(", name, "); })();", g.eol, "document.write(",
                     name, ");"});
     },
     3},
    {{"enclosing variable in a function", K::Statement},
     [](Generator& g) {
         // Here the function has no variable of its own and uses the outer one. Starting from "a",
         // the first variant writes "aa", and the second appends inside the function and writes
         // "ax".
         const std::string name = g.Name("v");
         return Cat({"var ", name, " = ", g.Literal(), ";", g.eol, "(function(){ ",
                     g.Chance(50) ? "document.write(" + name + ");" : name + " += \"x\";", " })();",
                     g.eol, "document.write(", name, ");"});
     },
     1},
    {{"hashbang", K::Frame},
     [](Generator& g) { return "#!/usr/bin/env node" + g.eol + Statements(g, 6); },
     2},
};

// ---- Jsp -------------------------------------------------------------------------------------

// Java reads \uXXXX before anything else: \u005c is a backslash that starts an escape.
constexpr std::array<std::string_view, 22> kJspSpecials = {"\\n",
                                                           "\\t",
                                                           "\\r",
                                                           "\\b",
                                                           "\\f",
                                                           "\\\"",
                                                           "\\'",
                                                           "\\\\",
                                                           "\\u0041",
                                                           "\\u4e2d",
                                                           "\\u00e9",
                                                           "\\uuu0041",
                                                           "\\ud83d\\ude00",
                                                           "\\101",
                                                           "\\7",
                                                           "\\0",
                                                           "\\377",
                                                           "\\12",
                                                           "\\u005c\\u005c",
                                                           "\\u005cn",
                                                           "\\u005c\"",
                                                           "'"};
// Escapes that do not compile or read unlike their look: a Unicode escape of a quote or a line
// end ends the literal or the line first.
constexpr std::array<std::string_view, 6> kJspOddSpecials = {"\\u0022", "\\u000a", "\\q",
                                                             "\\u00",   "\\400",   "\\u005c"};

// Jasper writes template text of up to three UTF-16 units one char at a time: each half of a
// surrogate pair alone, which the writer prints as "?". Text is made without such characters
// but for the construct that has them.
constexpr std::string_view kJspTextForbidden = "\xf0";

// Html comments forbid the emoji's first byte in a call of their own, so a change to that constant
// reaches them only if it is made there as well.
std::string JspText(Generator& g) {
    return g.Content(kJspTextForbidden, {});
}

// Which of Jasper's spellings of the page attribute turn trimming on, and which do not.
constexpr std::array<std::string_view, 8> kJspTrimAttributes = {
    "trimDirectiveWhitespaces=\"true\"",  "trimDirectiveWhitespaces = \"true\"",
    "trimDirectiveWhitespaces='true'",    "trimDirectiveWhitespaces=\"TRUE\"",
    "trimDirectiveWhitespaces=\"false\"", "trimDirectiveWhitespaces='false'",
    "trimDirectiveWhitespaces=\"True\"",  "trimDirectiveWhitespaces =\t'true'"};

// Three ways to say that the page is UTF-8. "charset" is in lower case in each, which matters to
// Jasper; another rule tries it in capitals.
constexpr std::array<std::string_view, 3> kJspEncodingAttributes = {
    "pageEncoding=\"UTF-8\"", "contentType=\"text/html; charset=UTF-8\"",
    "contentType=\"text/html;charset=UTF-8\" pageEncoding=\"UTF-8\""};

// A Java string in double quotes. Quote and backslash come in only as part of the specials.
std::string JspQuoted(Generator& g, std::span<const std::string_view> specials) {
    return "\"" + g.Content("\"\\", specials) + "\"";
}

// The method's overloads give a literal that is no string its meaning: out.print(5) prints the
// digit, while out.write(5) writes the character with code 5.
std::string JspPrint(Generator& g, std::string_view method) {
    return "out." + std::string(method) + "(" + g.Expression(" + ") + ");";
}

// Scriptlets between template text, each block on a line of its own or not.
std::string JspBlocks(Generator& g) {
    // The counterpart of PhpBlocks, except that each block is closed, since a scriptlet cannot run
    // to the end of the page.
    std::string page = g.Chance(40) ? g.Text() : "";
    for (std::size_t blocks = 1 + g.Below(3); blocks > 0; --blocks) {
        // The blank or line end keeps the first statement apart from the tag: a "=", "!" or "@"
        // directly after it would make it another kind of tag.
        page += "<%" + (g.Chance(30) ? std::string(" ") : g.eol);
        page += Statements(g, 4);
        page += "%>";
        // A line end after the tag is template text in Jsp and is printed, unlike in Php; only a
        // trimming directive drops it.
        page += g.Chance(60) ? g.eol : "";
        page += g.Chance(60) ? g.Text() : "";
    }
    return page;
}

// The page directive every frame begins with: Tomcat reads a page without one in ISO-8859-1.
std::string JspDirective(Generator& g, std::string_view more) {
    // The further attributes go into the same directive after one blank; an empty argument adds
    // not even that blank.
    return "<%@ page " + std::string(g.Pick(kJspEncodingAttributes)) +
           (more.empty() ? "" : " " + std::string(more)) + " %>";
}

// CR alone is no line end of this table. Strings weigh 120 against 16 for the other literals
// together, so nearly nine out of ten literals are strings; numbers, characters and calls change
// what a plus means in Java and would otherwise turn up in a large share of the scripts.
constexpr Rule kJspRules[] = {
    {{"lf", K::LineEnd}, [](Generator&) { return std::string("\n"); }},
    {{"crlf", K::LineEnd}, [](Generator&) { return std::string("\r\n"); }},

    {{"directive then blocks", K::Frame},
     [](Generator& g) {
         return Cat({JspDirective(g, ""), g.eol, JspBlocks(g)});
     }},
    {{"trimming directive", K::Frame},
     [](Generator& g) {
         return Cat({JspDirective(g, g.Pick(kJspTrimAttributes)), g.eol, JspBlocks(g)});
     }},
    {{"trimming directive of its own", K::Frame},
     [](Generator& g) {
         // Trimming is set by a second directive, so it must be looked for beyond the first one.
         // The line end between the two is blank text and falls under it as well.
         return Cat({JspDirective(g, ""), g.eol, "<%@ page ",
                     std::string(g.Pick(kJspTrimAttributes)), " %>", g.eol, JspBlocks(g)});
     },
     10},
    {{"trimming directive at the end", K::Frame},
     [](Generator& g) {
         // A page directive holds for the whole page wherever it stands, so blank text above this
         // one is trimmed too. A translator has to know the setting before it writes the first
         // piece of text.
         return Cat({JspDirective(g, ""), g.eol, JspBlocks(g), "<%@page ",
                     std::string(g.Pick(kJspTrimAttributes)), "%>", g.eol});
     },
     8},
    {{"page in ISO-8859-1", K::Frame},
     [](Generator& g) {
         return Cat(
             {"<%@ page contentType=\"text/html; charset=ISO-8859-1\" %>", g.eol, JspBlocks(g)});
     },
     10},
    // Without a charset named as Jasper reads it, the page is read in ISO-8859-1 and sent in
    // the encoding web.xml names (UTF-8 in Debian's Tomcat): only ASCII is known.
    {{"no directive", K::Frame}, [](Generator& g) { return JspBlocks(g); }, 8},
    {{"content type without a charset", K::Frame},
     [](Generator& g) {
         return Cat({"<%@ page contentType=\"text/html\" %>", g.eol, JspBlocks(g)});
     },
     4},
    {{"charset not in lowercase", K::Frame},
     [](Generator& g) {
         return Cat({"<%@ page contentType=\"text/html;CHARSET=UTF-8\" %>", g.eol, JspBlocks(g)});
     },
     3},
    {{"byte order mark", K::Frame},
     [](Generator& g) {
         // In half of these pages the mark is all that tells the encoding.
         return Cat(
             {"\xef\xbb\xbf", g.Chance(50) ? JspDirective(g, "") + g.eol : "", JspBlocks(g)});
     },
     4},
    {{"byte order mark and a latin-1 content type", K::Frame},
     [](Generator& g) {
         // The mark says UTF-8 while the content type names another charset, so the bytes read and
         // the bytes sent follow different encodings.
         return Cat({"\xef\xbb\xbf<%@ page contentType=\"text/html; charset=ISO-8859-1\" %>", g.eol,
                     JspBlocks(g)});
     },
     1},
    {{"comment before the directive", K::Frame},
     [](Generator& g) {
         // The directive is not the first thing in the page here. A hyphen is forbidden in the
         // comment's text, so the text cannot begin the comment's end.
         return Cat({"<%-- ", g.Content("-", {}), " --%>", g.eol,
                     JspDirective(g, g.Chance(50) ? g.Pick(kJspTrimAttributes) : ""), g.eol,
                     JspBlocks(g)});
     },
     10},

    {{"html text", K::Text},
     [](Generator& g) {
         std::string text;
         for (std::size_t n = 1 + g.Below(2); n > 0; --n) {
             text += JspText(g) + g.eol;
         }
         return text;
     }},
    {{"text without a line end", K::Text}, [](Generator& g) { return JspText(g); }},
    {{"blank lines", K::Text}, [](Generator& g) { return g.eol + g.eol; }},
    {{"expression", K::Text},
     [](Generator& g) {
         // The blanks inside the tag are part of the Java code and do not print; the line end
         // after it is template text and does.
         return Cat({"<%=", g.Chance(50) ? " " : "", g.Expression(" + "), g.Chance(50) ? " " : "",
                     "%>", g.Chance(50) ? g.eol : ""});
     }},
    {{"jsp comment", K::Text},
     [](Generator& g) {
         return Cat({"<%-- ", g.Content("-", {}), g.Chance(30) ? g.eol : "", " --%>",
                     g.Chance(50) ? g.eol : ""});
     },
     10},
    {{"html comment", K::Text},
     [](Generator& g) { return "<!-- " + g.Content("-\xf0", {}) + " -->" + g.eol; },
     6},
    {{"escaped open in the text", K::Text}, [](Generator& g) { return "a <\\% b" + g.eol; }, 3},
    {{"empty scriptlet", K::Text},
     [](Generator& g) { return std::string(g.Chance(50) ? "<% %>" : "<%%>") + g.eol; },
     3},
    {{"short text past U+FFFF", K::Text},
     [](Generator& g) {
         // The four bytes are U+1F600, two UTF-16 units, or three with the "a" in front, so both
         // fit the limit that kJspTextForbidden tells of. Neighbouring text counts too: a line end
         // before the longer one makes at least four units, and the run is then written whole.
         return std::string(g.Chance(50) ? "\xf0\x9f\x98\x80" : "a\xf0\x9f\x98\x80");
     },
     3},
    {{"el in the text", K::Text}, [](Generator& g) { return "a ${x} b" + g.eol; }, 2},
    {{"el string in the text", K::Text},
     [](Generator& g) {
         // A quote of either kind is forbidden as a plain character and offered only with its
         // backslash, so the same content fits whichever quote is chosen. The tags and markers
         // among the pieces test that a string's inside is not searched for them.
         static constexpr std::array<std::string_view, 10> kElSpecials = {
             "\\\"", "\\'", "\\\\", "${x}", "#{y}", "}", "%>", "<%-- c --%>", "\xf0\x9f\x98\x80",
             "$"};
         static constexpr std::array<std::string_view, 4> kElSpaces = {"", " ", "\t", "\r\n"};
         const std::string quote = g.Chance(50) ? "\"" : "'";
         return Cat({"${", std::string(g.Pick(kElSpaces)), quote, g.Content("\"'\\", kElSpecials),
                     quote, std::string(g.Pick(kElSpaces)), "}", g.Chance(50) ? g.eol : ""});
     },
     8},
    {{"el string with an escape it lacks", K::Text},
     [](Generator& g) {
         static constexpr std::array<std::string_view, 4> kOdd = {"\\n", "\\$", "\\u0041", "\\x"};
         return Cat({"${\"a", std::string(g.Pick(kOdd)), "\"}", g.eol});
     },
     1},
    {{"el of more than a string", K::Text},
     [](Generator& g) {
         // "+=" joins two strings in this language and assigns nothing; two strings side by side
         // are an error, and the last is a number, not a string.
         static constexpr std::array<std::string_view, 3> kMore = {"${\"a\" += \"b\"}",
                                                                   "${\"a\" \"b\"}", "${1}"};
         return std::string(g.Pick(kMore)) + g.eol;
     },
     2},
    {{"quoted el markers in the text", K::Text},
     [](Generator& g) {
         static constexpr std::array<std::string_view, 4> kQuoted = {"\\$x", "\\#{x}",
                                                                     "\\\\${\"a\"}", "a\\$"};
         return std::string(g.Pick(kQuoted)) + g.eol;
     },
     3},
    {{"el ignored", K::Text},
     [](Generator& g) { return "<%@ page isELIgnored=\"true\" %>" + g.eol; },
     1},
    {{"taglib directive", K::Text},
     [](Generator& g) {
         return "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %>" + g.eol + "<t:echo/>" + g.eol;
     },
     1},
    {{"include directive", K::Text},
     [](Generator& g) { return "<%@ include file=\"missing.jspf\" %>" + g.eol; },
     2},
    {{"escaped el in the text", K::Text}, [](Generator& g) { return "a \\${x} b" + g.eol; }, 2},
    {{"deferred el in the text", K::Text}, [](Generator& g) { return "a #{x} b" + g.eol; }, 2},
    {{"dollar and backslash in the text", K::Text},
     [](Generator& g) {
         // A dollar begins an expression only when a brace follows it directly, so "$ 5" and
         // "$(x)" are plain text.
         static constexpr std::array<std::string_view, 5> kTexts = {"$ 5", "a\\b", "\\\\", "\\n",
                                                                    "$(x)"};
         return std::string(g.Pick(kTexts)) + g.eol;
     },
     3},
    {{"scriptlet end in the text", K::Text}, [](Generator& g) { return "a %> b" + g.eol; }, 2},
    {{"scriptlet end in a jsp comment", K::Text},
     [](Generator& g) { return "<%-- a %> b --%>" + g.eol; },
     2},
    {{"scriptlet in an html comment", K::Text},
     [](Generator& g) { return "<!-- <% out.print(\"c\"); %> -->" + g.eol; },
     2},
    {{"jsp action", K::Text},
     [](Generator& g) {
         return "<jsp:useBean id=\"" + g.Name("d") + "\" class=\"java.util.Date\"/>" + g.eol;
     },
     2},
    {{"expression with a semicolon", K::Text},
     [](Generator& g) { return "<%= \"a\"; %>" + g.eol; },
     1},
    {{"expression with a comment", K::Text},
     [](Generator& g) {
         return Cat({"<%= ", g.Literal(), " /* c */ %>", g.eol});
     },
     2},
    {{"expression with a line comment to its end", K::Text},
     [](Generator& g) {
         return Cat({"<%= ", g.Literal(), " // c %>", g.eol});
     },
     3},
    {{"expression with a line comment before a line end", K::Text},
     [](Generator& g) {
         // The comment ends with its line, before the tag does. In the out.print(...) that
         // JspAsJava writes around the code, the closing parenthesis then stands on the next line
         // and stays code; without this line end it would be part of the comment.
         return Cat({"<%= ", g.Literal(), " // c", g.eol, "%>", g.eol});
     },
     1},
    {{"page directive in a string", K::Text},
     [](Generator& g) {
         // What looks like a directive is only part of a Java string. Its closing tag is written
         // %\> so that the scriptlet does not end in the middle of the string.
         return "<% out.print(\"<%@ page import=\\\"java.util.*\\\" %\\>\"); %>" + g.eol;
     },
     1},
    {{"declaration", K::Text},
     [](Generator& g) { return "<%! String " + g.Name("f") + "() { return \"x\"; } %>" + g.eol; },
     2},

    {{"string", K::Literal}, [](Generator& g) { return JspQuoted(g, kJspSpecials); }, 120},
    {{"space escape", K::Literal},
     [](Generator& g) { return "\"" + g.Content("\"\\", {}) + "\\s\""; },
     3},
    {{"escapes that read unlike their look", K::Literal},
     [](Generator& g) { return JspQuoted(g, kJspOddSpecials); },
     3},
    {{"char", K::Literal},
     [](Generator& g) {
         // Joined to a string a char is one letter, but next to a number or another char Java adds
         // the codes: 'a' + 5 prints 102, since "a" is 97.
         static constexpr std::array<std::string_view, 4> kChars = {"'a'", "'\\n'", "'\\u0041'",
                                                                    "'\"'"};
         return std::string(g.Pick(kChars));
     },
     2},
    {{"number", K::Literal}, [](Generator& g) { return std::to_string(g.Below(100)); }, 2},
    {{"undeclared variable", K::Literal}, [](Generator&) { return std::string("undeclared"); }, 1},
    {{"method call", K::Literal}, [](Generator&) { return std::string("\"a\".toUpperCase()"); }, 1},
    {{"null", K::Literal}, [](Generator&) { return std::string("(String) null"); }, 1},

    {{"out.print", K::Statement}, [](Generator& g) { return JspPrint(g, "print"); }},
    {{"out.println", K::Statement}, [](Generator& g) { return JspPrint(g, "println"); }},
    {{"out.write", K::Statement}, [](Generator& g) { return JspPrint(g, "write"); }},
    {{"two statements on a line", K::Statement},
     [](Generator& g) {
         return Cat({JspPrint(g, "print"), " ", JspPrint(g, "println")});
     },
     8},
    {{"statement across lines", K::Statement},
     [](Generator& g) {
         return Cat({"out.print(", g.Literal(), g.eol, "  + ", g.Literal(), ");"});
     },
     4},
    {{"line comment", K::Statement}, [](Generator& g) { return "// " + g.Content("", {}); }, 8},
    {{"block comment", K::Statement},
     [](Generator& g) { return "/* " + g.Content("*", {}) + g.eol + " */"; },
     6},
    {{"blank line", K::Statement}, [](Generator&) { return std::string(); }, 6},
    {{"quoted scriptlet end", K::Statement},
     [](Generator&) { return std::string("out.print(\"%\\>\");"); },
     2},
    {{"println without arguments", K::Statement},
     [](Generator&) { return std::string("out.println();"); },
     2},
    {{"print without arguments", K::Statement},
     [](Generator&) { return std::string("out.print();"); },
     1},
    {{"local holding a literal", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("v");
         return "String " + name + " = " + g.Expression(" + ") + ";" + g.eol + "out.print(" + name +
                ");";
     },
     3},
    {{"int local", K::Statement},
     [](Generator& g) {
         const std::string name = g.Name("i");
         // At most 2147483646, so the number fits a Java int and the declaration compiles.
         const std::string number = std::to_string(g.Below(2147483647));
         // With 7 and the string literals "a", "b" and "c" the three calls print 7, then a7b, then
         // 7c. In the middle one a string comes first, so all that follows is joined as text.
         return Cat({"int ",       name, " = ", number,      ";",          g.eol,
                     "out.print(", name, ");",  g.eol,       "out.print(", g.Literal(),
                     " + ",        name, " + ", g.Literal(), ");",         g.eol,
                     "out.print(", name, " + ", g.Literal(), ");"});
     },
     1},
    {{"local read into another", K::Statement},
     [](Generator& g) {
         // With v1 as "x" and v2 as v1 + "p", v2 is "xp"; v1 += v2 makes "xxp", and the print
         // joins them to "xpxxp".
         const std::string a = g.Name("v");
         const std::string b = g.Name("v");
         std::string lines = "String " + a + " = " + g.Literal() + ";" + g.eol;
         lines += "String " + b + " = " + a + " + " + g.Literal() + ";" + g.eol;
         lines += a + " += " + b + ";" + g.eol;
         return lines + "out.print(" + b + " + " + a + ");";
     },
     1},
    {{"newLine", K::Statement}, [](Generator&) { return std::string("out.newLine();"); }, 1},
    {{"out.append", K::Statement}, [](Generator& g) { return JspPrint(g, "append"); }, 1},
    {{"unicode escapes in the code", K::Statement},
     [](Generator&) { return std::string("out.print\\u0028\"a\"\\u0029;"); },
     1},
    {{"string quoted by unicode escapes", K::Literal},
     [](Generator&) { return std::string("\\u0022a\\u0022"); },
     1},
    {{"boolean", K::Literal}, [](Generator&) { return std::string("true"); }, 1},
    {{"string of a scriptlet end", K::Literal},
     [](Generator&) { return std::string("\"a%>b\""); },
     1},
};

// Lookups by form go through this table.
constexpr Grammar kGrammars[] = {
    {"php", kPhpRules},
    {"perl", kPerlRules},
    {"javascript", kJavaScriptRules},
    {"jsp", kJspRules},
};

// The same names once more as a plain array, since GrammarForms returns a span of names and the
// table above holds them beside the rules. A form added to one has to be added to the other.
constexpr std::array<std::string_view, 4> kGrammarForms = {"php", "perl", "javascript", "jsp"};

// An unknown form gives a null pointer, which the caller has to check.
const Grammar* GrammarFor(std::string_view form) {
    for (const Grammar& grammar : kGrammars) {
        if (grammar.form == form) {
            return &grammar;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const std::string_view> GrammarForms() {
    return kGrammarForms;
}

std::span<const Construct> GrammarConstructs(std::string_view form) {
    // The constructs lie inside the rules, next to functions and weights, so no span of them can
    // be taken from the tables directly. They are copied once, on the first call, into a static
    // array with one list per grammar, which keeps the returned spans valid; C++ makes that
    // initialisation safe when several threads call at once.
    static const std::array<std::vector<Construct>, std::size(kGrammars)> kConstructs = [] {
        std::array<std::vector<Construct>, std::size(kGrammars)> all;
        for (std::size_t i = 0; i < std::size(kGrammars); ++i) {
            for (const Rule& rule : kGrammars[i].rules) {
                all[i].push_back(rule.construct);
            }
        }
        return all;
    }();
    for (std::size_t i = 0; i < std::size(kGrammars); ++i) {
        if (kGrammars[i].form == form) {
            return kConstructs[i];
        }
    }
    // An unknown form has no constructs, so a loop over the result simply does nothing.
    return {};
}

GeneratedScript GenerateScript(std::string_view form, std::uint64_t seed,
                               const GrammarChoice& choice) {
    // A form without a grammar gives an empty script and no used constructs, with no other sign of
    // the mistake.
    const Grammar* grammar = GrammarFor(form);
    if (grammar == nullptr) {
        return {};
    }
    Generator g(grammar->rules, seed, choice);
    // The line end has to be chosen before the frame, because the rules put g.eol into their text
    // while they run; a later change would leave a script with mixed line ends.
    g.eol = g.Use(ConstructKind::LineEnd);
    // This one call makes the whole script, since the frame's rule asks for all the other parts.
    std::string text = g.Use(ConstructKind::Frame);
    // The names moved out are views into the static tables, so the result does not depend on the
    // Generator, which ends here.
    return {std::move(text), std::move(g.used)};
}

}  // namespace tarnwick
