#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "conversion/characters.h"
#include "conversion/script_forms.h"

namespace tarnwick {

// Both fuzzers read their input alike: the first byte's low four bits choose a form, however
// many there are, or none (the last choice: a number outside the forms' for the converter, a
// guess for the reverse); its fifth bit chooses GB18030 over UTF-8; the second byte chooses the
// form's style; the rest is the text.
struct FuzzInput {
    std::uint8_t header;
    const ScriptForm* form;  // null: none chosen
    const ScriptStyle* style;
    LineEncoding encoding;
    std::string_view text;
};

inline std::optional<FuzzInput> ReadFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return std::nullopt;
    }
    const auto forms = ScriptForms();
    const std::size_t choice = (data[0] & 15) % (forms.size() + 1);
    const ScriptForm* form = choice < forms.size() ? &forms[choice] : nullptr;
    const ScriptForm& styled = form != nullptr ? *form : forms.front();
    return FuzzInput{data[0], form, &styled.styles[data[1] % styled.styles.size()],
                     data[0] & 16 ? LineEncoding::Gb18030 : LineEncoding::Utf8,
                     std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2)};
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace tarnwick
