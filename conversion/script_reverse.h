#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/literal_rules.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Appends a character that an escape names, in the script's encoding; false when the encoding
// has no such character.
using CharacterWriter = bool (*)(char32_t code, std::string& out);

bool AppendUtf8(char32_t code, std::string& out);

// ASCII, the characters outside the basic plane, and those the forms write as escapes: enough
// for what Tarnwick writes. A caller with a full GB18030 table passes its own writer.
bool AppendGb18030(char32_t code, std::string& out);

// Windows-1252 as a total byte map: the five bytes the code page leaves out stand for U+0081,
// U+008D, U+008F, U+0090 and U+009D.
bool AppendWindows1252(char32_t code, std::string& out);

// The first line that cannot be reversed without running the script.
struct ReverseError {
    std::size_t line = 0;  // from 1
    std::string excerpt;   // the start of the line, whole characters, blanks trimmed
    bool cut = false;      // the line goes on after the excerpt
};

// Reads a script line by line and appends what it writes when it runs: the text of its print
// statements' literals, decoded by the language's own rules. Opening and closing lines, blank
// lines and comments write nothing. Lines are split as LineSplitter does.
class ScriptReverser {
  public:
    // No form: it is recognised from the first statement (or an opening line that only one
    // form has). No writer: the encoding's own.
    ScriptReverser(const ScriptForm* form, LineEncoding encoding,
                   CharacterWriter writeCharacter = nullptr);

    // False when the line interpolates, calls anything else or is not valid; out may then hold
    // a part of the line's text, and the reverse as a whole has failed.
    bool Line(std::string_view line, std::string& out);
    // False when a comment is left open.
    bool Finish();

    const ScriptForm* Form() const { return form_; }
    const ReverseError& Error() const { return error_; }

  private:
    bool Refuse(std::string_view line);
    bool SkipsWholeLine(std::string_view trimmed) const;
    bool Recognise(std::string_view trimmed);

    const ScriptForm* form_;
    const LiteralRules* rules_ = nullptr;
    LineEncoding encoding_;
    CharacterWriter writeCharacter_;
    std::size_t lineNumber_ = 0;
    bool inBlockComment_ = false;
    std::size_t commentLine_ = 0;
    std::string commentStart_;
    ReverseError error_;
};

struct ReversedText {
    std::string text;
    std::optional<ReverseError> error;  // then text is empty
    const ScriptForm* form = nullptr;   // as given or recognised
};

ReversedText ReverseText(std::string_view script, const ScriptForm* form = nullptr,
                         LineEncoding encoding = LineEncoding::Utf8,
                         CharacterWriter writeCharacter = nullptr);

}  // namespace tarnwick
