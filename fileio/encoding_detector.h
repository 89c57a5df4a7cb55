#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"

namespace tarnwick {

// Whether bytes fed in pieces hold a zero byte and are well formed UTF-8 and GB18030; a
// character that a piece's end cuts waits for the next. Bytes that start where a character
// starts in both (after an ASCII byte that is no digit) can be checked apart from the ones
// before them, so a page can be checked in slices at once.
class TextChecker {
  public:
    // False once a zero byte is found.
    bool Feed(std::string_view bytes);
    bool ZeroByte() const { return zeroByte_; }
    // Whole: no character is left cut off at the end.
    bool Utf8() const { return utf8_ && utf8Cut_.empty(); }
    bool Gb18030() const { return gb18030_ && gb18030Cut_.empty(); }
    // Still possible: no fault so far, a character the last piece cut off allowed.
    bool MayBeUtf8() const { return utf8_; }
    bool MayBeGb18030() const { return gb18030_; }
    // Takes in the verdict on the bytes that follow the ones fed here, checked apart.
    void Absorb(const TextChecker& after);

  private:
    bool zeroByte_ = false;
    bool utf8_ = true;
    std::string utf8Cut_;
    bool gb18030_ = true;
    std::string gb18030Cut_;
};

// Says which encoding a text is in from its bytes, fed in pieces as they are read, so that a
// file is never held whole to learn it. The rule, in order: UTF-16 LE or BE when it starts with
// that byte-order mark; UTF-8 when the bytes are valid UTF-8 (a leading mark remembered);
// GB18030 when they are valid GB18030; otherwise Windows-1252, which maps every byte. A zero
// byte refuses anything but UTF-16, as do a zero character and malformed UTF-16.
class EncodingDetector {
  public:
    // False once the bytes are refused whatever follows: the reader may stop there.
    bool Feed(std::string_view bytes);
    // After the last piece: the encoding, or why the file `name` is not text.
    FileResult<TextEncoding> Finish(const QString& name);

    // The encoding Finish would give should the bytes to come end every character they start
    // and add no fault: it only falls as more bytes are fed (UTF-8, then GB18030, then
    // Windows-1252).
    TextEncoding Leaning() const;

    // Whether the bytes are read as UTF-16, which can be checked only in order.
    bool ReadsUtf16() const { return utf16_.has_value(); }
    // Bytes that follow the ones fed, checked apart (TextChecker); they must start where a
    // character starts, and the ones fed must not end inside one.
    void Absorb(const TextChecker& after) { checks_.Absorb(after); }

  private:
    void Start(std::string_view first);
    bool Check(std::string_view bytes);

    std::string head_;  // the first bytes, until there are enough to look for a mark
    bool started_ = false;
    bool utf8Mark_ = false;
    std::optional<Utf16Transcoder> utf16_;
    std::size_t markLeft_ = 0;  // bytes of the UTF-16 mark not yet skipped
    TextChecker checks_;
};

}  // namespace tarnwick
