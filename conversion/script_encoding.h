#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/character_writers.h"
#include "conversion/directive_scan.h"
#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

namespace tarnwick {

// Which characters an escape may name where the engine writes them in a narrower encoding than
// the one the reverse reads the script in: Java's ISO-8859-1, Windows' code page 936.
enum class EscapedCharacters { All, Latin1, Ascii };

// What a script says of its own encoding where its language has a place the engine honours:
// Jsp's page directive (pageEncoding and the contentType's charset) and classic Asp's CodePage.
struct DeclaredEncoding {
    LineEncoding encoding = LineEncoding::Utf8;
    EscapedCharacters escaped = EscapedCharacters::All;
    std::string name;  // as the script writes it
    // UTF-16, which the reverse reads as the UTF-8 it is turned into first.
    bool utf16 = false;
};

struct EncodingDeclaration {
    std::optional<DeclaredEncoding> declared;  // none: the script names no encoding
    // A name the reverse cannot read the script in, or two that disagree.
    std::optional<ReverseError> refused;
};

// Whether a charset name in a declaration is one the reverse reads as the engine does; any other
// is refused.
bool IsKnownCharsetName(std::string_view name);

EncodingDeclaration DeclaredEncodingOf(std::string_view script, const ScriptForm& form,
                                       LineEncoding readAs);
// The same from the script's directives as directive::ScanPage found them by the form's rules.
EncodingDeclaration DeclaredEncodingOf(std::string_view script, const ScriptForm& form,
                                       LineEncoding readAs, const directive::PageScan& scan);

// The writer for the characters escapes name: `own` (the encoding's, null for the engine's
// default) where every character is taken, or one that refuses those the engine cannot write.
CharacterWriter WriterFor(EscapedCharacters escaped, LineEncoding encoding, CharacterWriter own);

// The encodings, other than the one the bytes were found in, that could read them to another
// page: Windows-1252 beside GB18030, whose characters it splits otherwise, and every other one
// beside an ASCII script, whose escapes name characters whatever encoding it is in; a script of
// UTF-8 characters is taken as UTF-8, as Import takes it, unless its language leaves the
// encoding to the server's configuration where the script names none (Jsp, classic Asp).
struct OtherReadings {
    bool gb18030 = false;
    bool windows1252 = false;
    bool utf8 = false;
    // The language reads characters, which GB18030 and Windows-1252 split the bytes into
    // otherwise: the pages must be compared. Elsewhere they differ only where an escape names a
    // character above ASCII.
    bool splitsDiffer = false;
    bool Any() const { return gb18030 || windows1252 || utf8; }
};
OtherReadings OtherReadingsOf(std::string_view script, LineEncoding found, const ScriptForm& form);

// Whether the form's language has a place to name the script's encoding, which the server's
// configuration decides where the script leaves it out.
bool ServerDecidesUnnamedEncoding(const ScriptForm& form);

// A writer that notes whether an escape named a character above ASCII, which, besides how the
// bytes split into characters, is all that two readings of one script can differ in. One at a
// time on a thread: the writer is a plain function.
class EscapeWatch {
  public:
    EscapeWatch(LineEncoding encoding, CharacterWriter inner);
    ~EscapeWatch();
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;

    CharacterWriter Writer() const;
    bool NamedAboveAscii() const { return namedAboveAscii_; }

  private:
    static bool Write(char32_t code, std::string& out);
    CharacterWriter inner_;
    bool namedAboveAscii_ = false;
    EscapeWatch* outer_;
};

// Whether any byte is above 0x7F.
bool HasNonAscii(std::string_view bytes);

// A digest of a page given in pieces, to tell whether two readings of one script write the same
// page without keeping either.
class PageDigest {
  public:
    void Add(std::string_view piece);
    bool operator==(const PageDigest& other) const;
    bool AllAscii() const { return nonAscii_ == 0; }

  private:
    void Mix(std::uint64_t word);
    std::uint64_t low_ = 0x9E3779B97F4A7C15ull;
    std::uint64_t high_ = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t length_ = 0;
    std::uint64_t pending_ = 0;
    unsigned pendingBytes_ = 0;
    unsigned char nonAscii_ = 0;
};

// The digest of what the script writes when read in `encoding`, or nothing where it is refused
// in it.
std::optional<PageDigest> DigestOfReading(std::string_view script, const ScriptForm& form,
                                          LineEncoding encoding, CharacterWriter writeCharacter,
                                          ReverseMode mode);

}  // namespace tarnwick
