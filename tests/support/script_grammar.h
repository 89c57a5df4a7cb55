#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Scripts of a form made from a small grammar of the constructs real scripts use, the same
// script for the same seed: the reverse is checked against the engine that runs them.
namespace tarnwick {

enum class ConstructKind {
    LineEnd,    // how every line of the script ends
    Frame,      // the lines around the statements
    Text,       // template text between code blocks
    Literal,    // a literal standing for text
    Statement,  // a statement, a comment or a blank line
};

struct Construct {
    std::string_view name;
    ConstructKind kind;
    // Why the reverse gets this wrong today: such a construct is generated only when asked for.
    std::string_view knownWrong = {};
};

// The forms that have a grammar, by plain name: "php", "perl", "javascript", "jsp".
std::span<const std::string_view> GrammarForms();

std::span<const Construct> GrammarConstructs(std::string_view form);

struct GrammarChoice {
    bool knownWrong = false;  // generate the constructs marked known wrong too
    // When not empty, only these constructs of the kinds Literal and Statement, and every
    // line end, frame and text construct.
    std::vector<std::string> only = {};
};

struct GeneratedScript {
    std::string text;
    std::vector<std::string_view> constructs;  // the names used, each once, in first use
};

GeneratedScript GenerateScript(std::string_view form, std::uint64_t seed,
                               const GrammarChoice& choice = {});

}  // namespace tarnwick
