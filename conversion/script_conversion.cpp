#include "conversion/script_conversion.h"

#include <algorithm>

namespace tarnwick {

std::optional<HeredocPlan> PlanFor(const Dialect& dialect, std::string_view text) {
    if (dialect.marker.empty()) {
        return std::nullopt;
    }
    return PlanHeredoc(dialect.marker, text);
}

std::vector<std::string> ConvertLines(const ScriptStyle& style,
                                      const std::vector<std::string>& lines, Escaping mode,
                                      LineEncoding encoding) {
    // Written as a text with LF line ends and split again: group and heredoc lines come
    // between the statements.
    const Dialect& dialect = style.DialectFor(mode);
    std::optional<HeredocPlan> plan;
    if (!dialect.marker.empty()) {
        HeredocPlanner planner(dialect.marker);
        for (const std::string& line : lines) {
            planner.Feed(line);
            planner.Feed("\n");
        }
        plan = planner.Plan();
    }
    ScriptWriter writer(dialect, "\n", EncodingFor(mode, encoding), plan ? &*plan : nullptr);
    std::string text;
    writer.Begin(text);
    for (const std::string& line : lines) {
        writer.Statement(line, Terminator::Lf, text);
    }
    writer.End(text);
    std::vector<std::string> out;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        out.emplace_back(text, from, end - from);
        from = end + 1;
    }
    return out;
}

std::string ConvertText(const ScriptStyle& style, std::string_view text, std::string_view lineEnd,
                        Escaping mode, LineEncoding encoding) {
    const std::optional<HeredocPlan> plan = PlanFor(style.DialectFor(mode), text);
    ConversionStream stream(style, lineEnd, mode, encoding, scan::ActiveLevel(),
                            plan ? &*plan : nullptr);
    std::string out;
    // Most pages grow by the statement's head and tail per line; reserving a little over the
    // source size avoids most reallocations.
    out.reserve(text.size() + text.size() / 4 + 256);
    stream.Feed(text, out);
    stream.Finish(out);
    return out;
}

}  // namespace tarnwick
