#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/character_writers.h"
#include "conversion/literal_rules.h"
#include "conversion/script_forms.h"

namespace tarnwick {

namespace directive {
struct PageScan;
}

enum class RefusalKind {
    NotLiteral,            // its output depends on something not written in the script
    UnclosedComment,       // a comment, directive or server block runs to the end
    UnterminatedString,    // a literal or a heredoc runs past its line or the end
    NoSuchCharacter,       // an escape names no character (\u{110000}, a lone surrogate)
    BadEscape,             // an escape the language refuses
    TooLong,               // longer than the language takes (a Java string constant)
    TooDeep,               // nested deeper than the reverse reads
    NotModelled,           // a server construct or an output setting the reverse does not read
    NotModelledInBrowser,  // a name or markup the browser gives a meaning the reverse does not read
    WouldNotRun,           // an error: the engine would refuse the script or stop there
    EncodingUnnamed,       // text above ASCII, sent in an encoding the server's configuration picks
    NoForm,                // the text is no script of any of the forms
    MarkupInProgram,       // a script element's tag in JavaScript of its own: a syntax error
};

// The first place whose output cannot be known without running the script.
struct ReverseError {
    RefusalKind kind = RefusalKind::NotLiteral;
    std::size_t line = 0;    // from 1; CR LF, CR and LF end lines, as in an editor
    std::size_t column = 0;  // from 1, in characters of the script's encoding
    std::size_t offset = 0;  // in bytes from the script's start
    std::string excerpt;     // the construct there, whole characters, at most 80 bytes
    bool cut = false;        // the construct goes on after the excerpt
    // Nothing stands there: the script, or its line, ends where a statement goes on.
    bool atScriptEnd = false;
};

// What the reverse writes: the page the script prints, or, for a template form, a template
// that prints the same for any values of the script's variables: every literal print becomes
// template text and every other statement stays as code, in place.
enum class ReverseMode { Page, KeepCode };

// Where the script comes from: a file whose name's ending gives it the form it is read in (a .js
// file runs as JavaScript of its own, which no <script> line may frame), or anywhere else.
enum class ScriptSource { Unnamed, NamedForItsForm };

// Whether the form is a template, whose scripts can be turned into one with KeepCode.
bool CanKeepCode(const ScriptForm& form);

// The plain names of the forms that CanKeepCode: "asp, php, jsp or vbnet".
std::string KeptFormNames();

// Why a form's script cannot be kept as a template, in one sentence for both front ends.
std::string NoTemplateMessage(const ScriptForm& form);

// Takes what has been written so far and the number of script bytes read; may empty the text.
using ReverseSink = std::function<void(std::string& text, std::size_t read)>;

// Reads the whole script as its language does and writes what it prints: the template text of
// Php, Asp and Jsp, and the literals of print statements, heredocs and variables that hold only
// literals. No form: it is recognised from the script. No writer: the encoding's own. The sink
// gets the text in pieces, and last whatever is left; on a refusal the pieces already given
// are no page. KeepCode takes only a form that CanKeepCode. A scan of the script's directives
// made already (directive::ScanPage, by the form's rules) saves another reading of it.
std::optional<ReverseError> ReverseScript(std::string_view script, const ScriptForm*& form,
                                          LineEncoding encoding, CharacterWriter writeCharacter,
                                          const ReverseSink& sink,
                                          ReverseMode mode = ReverseMode::Page,
                                          const directive::PageScan* scan = nullptr,
                                          ScriptSource source = ScriptSource::Unnamed);

struct ReversedText {
    std::string text;
    std::optional<ReverseError> error;  // then text is empty
    const ScriptForm* form = nullptr;   // as given or recognised
};

ReversedText ReverseText(std::string_view script, const ScriptForm* form = nullptr,
                         LineEncoding encoding = LineEncoding::Utf8,
                         CharacterWriter writeCharacter = nullptr,
                         ReverseMode mode = ReverseMode::Page,
                         ScriptSource source = ScriptSource::Unnamed);

// As ReverseText, with the print statements that the converter writes read by the general
// grammar too, instead of by their bytes: for the tests and the fuzzer that show both agree.
ReversedText ReverseTextByGrammar(std::string_view script, const ScriptForm* form,
                                  LineEncoding encoding = LineEncoding::Utf8,
                                  ReverseMode mode = ReverseMode::Page);

}  // namespace tarnwick
