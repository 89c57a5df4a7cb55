#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"

namespace tarnwick {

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

  private:
    void Start(std::string_view first);
    bool Check(std::string_view bytes);

    std::string head_;  // the first bytes, until there are enough to look for a mark
    bool started_ = false;
    bool utf8Mark_ = false;
    std::optional<Utf16Transcoder> utf16_;
    std::size_t markLeft_ = 0;  // bytes of the UTF-16 mark not yet skipped
    bool zeroByte_ = false;
    bool utf8_ = true;
    std::string utf8Cut_;  // a character that the end of the last piece cut off
    bool gb18030_ = true;
    std::string gb18030Cut_;
};

}  // namespace tarnwick
