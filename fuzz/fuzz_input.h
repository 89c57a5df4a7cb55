#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "conversion/characters.h"

namespace tarnwick {

// Both fuzzers read their input alike: the first byte's low three bits are a form's number (0
// and 7 included), its fourth bit chooses GB18030 over UTF-8, and the rest is the text.
struct FuzzInput {
    std::uint8_t header;
    int kind;
    LineEncoding encoding;
    std::string_view text;
};

inline std::optional<FuzzInput> ReadFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return std::nullopt;
    }
    return FuzzInput{data[0], data[0] & 7, data[0] & 8 ? LineEncoding::Gb18030 : LineEncoding::Utf8,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace tarnwick
