#pragma once

#include <string>

#include "conversion/codec.h"

namespace tarnwick {

// Appends a character that an escape names, in the script's encoding; false when the encoding
// has no such character.
using CharacterWriter = bool (*)(char32_t code, std::string& out);

// ASCII, the characters outside the basic plane, and those the forms write as escapes: enough
// for what Tarnwick writes. A caller with a full GB18030 table passes its own writer.
bool AppendGb18030(char32_t code, std::string& out);

// Windows-1252 as a total byte map: the five bytes the code page leaves out stand for U+0081,
// U+008D, U+008F, U+0090 and U+009D.
bool AppendWindows1252(char32_t code, std::string& out);

}  // namespace tarnwick
