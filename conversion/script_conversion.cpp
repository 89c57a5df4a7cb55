#include "conversion/script_conversion.h"

namespace tarnwick {

std::vector<std::string> ConvertLines(const ScriptForm& form, const std::vector<std::string>& lines,
                                      Escaping mode, LineEncoding encoding) {
    const ScriptWriter writer(form, {}, mode, encoding);
    std::vector<std::string> out(form.opening.begin(), form.opening.end());
    out.reserve(out.size() + lines.size() + form.closing.size());
    for (const std::string& source : lines) {
        std::string statement;
        writer.Statement(source, statement);
        out.push_back(std::move(statement));
    }
    out.insert(out.end(), form.closing.begin(), form.closing.end());
    return out;
}

std::string ConvertText(const ScriptForm& form, std::string_view text, std::string_view lineEnd,
                        Escaping mode, LineEncoding encoding) {
    ConversionStream stream(form, lineEnd, mode, encoding);
    std::string out;
    // Most pages grow by the statement's head and tail per line; reserving a little over the
    // source size avoids most reallocations.
    out.reserve(text.size() + text.size() / 4 + 256);
    stream.Feed(text, out);
    stream.Finish(out);
    return out;
}

}  // namespace tarnwick
