#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/report.h"
#include "conversion/script_forms.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

struct Options {
    enum class Action { Convert, Help, Version };

    Action action = Action::Convert;
    const ScriptForm* form = &ScriptForms().front();
    bool formChosen = false;  // by --kind or --form; else the reverse recognises the form
    const ScriptStyle* style = nullptr;  // by --style; else the form's default
    bool exact = false;
    bool reverse = false;
    bool keepCode = false;  // with reverse: a template that keeps the code
    // With reverse: the script's encoding as given, instead of the one its bytes suggest.
    std::optional<Charset> scriptCharset;
    std::string input = "-";  // "-" is standard input
    std::optional<std::string> output;
};

// The arguments after the program name; what is wrong with them is a usage error, in one
// sentence (it may quote them), shown with the usage.
std::expected<Options, CommandFailure> ParseOptions(std::span<const char* const> args);

std::string_view UsageText();

// The style to convert in: the one chosen, or the form's default.
inline const ScriptStyle& StyleOf(const Options& options) {
    return options.style != nullptr ? *options.style : options.form->DefaultStyle();
}

}  // namespace tarnwick
