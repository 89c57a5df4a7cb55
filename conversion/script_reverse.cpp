#include "conversion/script_reverse.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/codec.h"
#include "conversion/refusal_place.h"
#include "conversion/reverse/reverser.h"
#include "conversion/script_recognition.h"

namespace tarnwick {

bool CanKeepCode(const ScriptForm& form) {
    return !form.reading.textMarkers.empty();
}

std::string KeptFormNames() {
    std::vector<std::string_view> names;
    for (const ScriptForm& form : ScriptForms()) {
        if (CanKeepCode(form)) {
            names.push_back(form.plainName);
        }
    }
    return JoinedNames(names);
}

std::string NoTemplateMessage(const ScriptForm& form) {
    return "only " + KeptFormNames() + " scripts can be kept as templates; this one is " +
           std::string(form.plainName);
}

namespace {

std::optional<ReverseError> Reverse(std::string_view script, const ScriptForm*& form,
                                    LineEncoding encoding, CharacterWriter writeCharacter,
                                    const ReverseSink& sink, ReverseMode mode, bool grammarOnly,
                                    const directive::PageScan* scan = nullptr,
                                    ScriptSource source = ScriptSource::Unnamed) {
    if (writeCharacter == nullptr) {
        writeCharacter = encoding == LineEncoding::Gb18030       ? AppendGb18030
                         : encoding == LineEncoding::Windows1252 ? AppendWindows1252
                                                                 : AppendUtf8;
    }
    if (form == nullptr && script.empty()) {
        // Every form prints nothing for an empty file.
        if (sink) {
            std::string none;
            sink(none, 0);
        }
        return std::nullopt;
    }
    if (form == nullptr) {
        form = RecogniseForm(script);
    }
    if (form == nullptr) {
        std::size_t first = script.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
        first = std::min(script.find_first_not_of(" \t\v\f\r\n", first), script.size());
        return RefusalAt(script, first, RefusalKind::NoForm, encoding);
    }
    if (mode == ReverseMode::KeepCode && !CanKeepCode(*form)) {
        throw std::logic_error("no template form: " + std::string(form->name));
    }
    reverse::Reverser reverser(script, *form, encoding, writeCharacter, sink, mode);
    if (grammarOnly) {
        reverser.ReadAllByGrammar();
    }
    reverser.UseScan(scan);
    if (source == ScriptSource::NamedForItsForm) {
        reverser.ReadAsProgramOfItsOwn();
    }
    try {
        reverser.Run();
    } catch (const reverse::Refused& refused) {
        std::string none;
        const RefusalKind kind =
            refused.kind == RefusalKind::NotModelled && form->reading.runsInBrowser
                ? RefusalKind::NotModelledInBrowser
                : refused.kind;
        return RefusalAt(script, refused.offset, kind, encoding, [&](std::size_t read) {
            if (sink) {
                sink(none, read);
            }
        });
    }
    return std::nullopt;
}

ReversedText Reversed(std::string_view script, const ScriptForm* form, LineEncoding encoding,
                      CharacterWriter writeCharacter, ReverseMode mode, bool grammarOnly,
                      ScriptSource source = ScriptSource::Unnamed) {
    ReversedText result;
    const ReverseSink keep = [&](std::string& written, std::size_t) {
        result.text.append(written);
        written.clear();
    };
    result.error =
        Reverse(script, form, encoding, writeCharacter, keep, mode, grammarOnly, nullptr, source);
    if (result.error) {
        result.text.clear();
    }
    result.form = form;
    return result;
}

}  // namespace

std::optional<ReverseError> ReverseScript(std::string_view script, const ScriptForm*& form,
                                          LineEncoding encoding, CharacterWriter writeCharacter,
                                          const ReverseSink& sink, ReverseMode mode,
                                          const directive::PageScan* scan, ScriptSource source) {
    return Reverse(script, form, encoding, writeCharacter, sink, mode, false, scan, source);
}

ReversedText ReverseText(std::string_view script, const ScriptForm* form, LineEncoding encoding,
                         CharacterWriter writeCharacter, ReverseMode mode, ScriptSource source) {
    return Reversed(script, form, encoding, writeCharacter, mode, false, source);
}

ReversedText ReverseTextByGrammar(std::string_view script, const ScriptForm* form,
                                  LineEncoding encoding, ReverseMode mode) {
    return Reversed(script, form, encoding, nullptr, mode, true);
}

}  // namespace tarnwick
