#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_stream.h"
#include "conversion/script_forms.h"
#include "conversion/script_writer.h"

namespace tarnwick {

// The script lines for the given source lines: the form's opening lines, one statement per
// source line, then its closing lines. Each source line counts as ending in LF.
std::vector<std::string> ConvertLines(const ScriptStyle& style,
                                      const std::vector<std::string>& lines,
                                      Escaping mode = Escaping::Table,
                                      LineEncoding encoding = LineEncoding::Utf8);
inline std::vector<std::string> ConvertLines(const ScriptForm& form,
                                             const std::vector<std::string>& lines,
                                             Escaping mode = Escaping::Table,
                                             LineEncoding encoding = LineEncoding::Utf8) {
    return ConvertLines(form.DefaultStyle(), lines, mode, encoding);
}

// The whole conversion of a text, split into lines by the shared rule, in one buffer.
std::string ConvertText(const ScriptStyle& style, std::string_view text, std::string_view lineEnd,
                        Escaping mode = Escaping::Table,
                        LineEncoding encoding = LineEncoding::Utf8);
inline std::string ConvertText(const ScriptForm& form, std::string_view text,
                               std::string_view lineEnd, Escaping mode = Escaping::Table,
                               LineEncoding encoding = LineEncoding::Utf8) {
    return ConvertText(form.DefaultStyle(), text, lineEnd, mode, encoding);
}

// The plan a heredoc dialect needs for this text, or none for another dialect.
std::optional<HeredocPlan> PlanFor(const Dialect& dialect, std::string_view text);

}  // namespace tarnwick
