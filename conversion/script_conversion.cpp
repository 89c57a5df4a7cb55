#include "conversion/script_conversion.h"

#include "conversion/line_splitter.h"

namespace tarnwick {

ScriptWriter::ScriptWriter(int scriptKind, std::string_view lineEnd, Escaping mode)
    : form_(FormForKind(scriptKind)), dialect_(form_.DialectFor(mode)), lineEnd_(lineEnd) {
    for (const Escape& escape : dialect_.escapes) {
        mayStartEscape_[static_cast<unsigned char>(escape.from.front())] = true;
    }
    const auto& escapes = dialect_.escapes;
    if (!escapes.empty()) {
        onlyEscapeStart_ = escapes.front().from.front();
        for (const Escape& escape : escapes) {
            if (escape.from.front() != onlyEscapeStart_) {
                onlyEscapeStart_ = 0;
            }
        }
    }
}

void ScriptWriter::Begin(std::string& out) const {
    for (std::string_view line : form_.opening) {
        out.append(line).append(lineEnd_);
    }
}

void ScriptWriter::End(std::string& out) const {
    for (std::string_view line : form_.closing) {
        out.append(line).append(lineEnd_);
    }
}

void ScriptWriter::Statement(std::string_view sourceLine, std::string& out) const {
    out.append(dialect_.head);
    AppendEscaped(sourceLine, out);
    out.append(dialect_.tail).append(lineEnd_);
}

void ScriptWriter::AppendEscaped(std::string_view line, std::string& out) const {
    std::size_t done = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        if (onlyEscapeStart_ != 0) {
            at = line.find(onlyEscapeStart_, at);
            if (at == std::string_view::npos) {
                break;
            }
        } else if (!mayStartEscape_[static_cast<unsigned char>(line[at])]) {
            ++at;
            continue;
        }
        const Escape* match = nullptr;
        for (const Escape& escape : dialect_.escapes) {
            if (line.substr(at).starts_with(escape.from)) {
                match = &escape;
                break;
            }
        }
        if (match == nullptr) {
            ++at;
            continue;
        }
        out.append(line.substr(done, at - done)).append(match->to);
        at += match->from.size();
        done = at;
    }
    out.append(line.substr(done));
}

std::vector<std::string> ConvertLines(int scriptKind, const std::vector<std::string>& lines,
                                      Escaping mode) {
    const ScriptWriter writer(scriptKind, {}, mode);
    const ScriptForm& form = FormForKind(scriptKind);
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

std::string ConvertText(int scriptKind, std::string_view text, std::string_view lineEnd,
                        Escaping mode) {
    const ScriptWriter writer(scriptKind, lineEnd, mode);
    std::string out;
    // Most pages grow by the statement's head and tail per line; reserving a little over the
    // source size avoids most reallocations.
    out.reserve(text.size() + text.size() / 4 + 256);
    writer.Begin(out);
    ForEachLine(text, [&](std::string_view line) { writer.Statement(line, out); });
    writer.End(out);
    return out;
}

}  // namespace tarnwick
