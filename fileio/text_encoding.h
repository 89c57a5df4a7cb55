#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <bit>
#include <expected>
#include <functional>
#include <optional>

#include "conversion/script_forms.h"

namespace tarnwick {

enum class Charset { Utf8, Utf16Le, Utf16Be, Gb18030, Windows1252 };

// How a file stored its text (see EncodingDetector).
struct TextEncoding {
    Charset charset = Charset::Utf8;
    bool byteOrderMark = false;  // a UTF-8 file's leading mark (UTF-16 always starts with one)

    friend bool operator==(const TextEncoding&, const TextEncoding&) = default;
};

// The byte order of a UTF-16 charset; nothing for the others.
std::optional<std::endian> Utf16ByteOrder(Charset charset);

struct DecodedText {
    QString text;
    TextEncoding encoding;
};

// The text of bytes in UTF-8, GB18030 or Windows-1252, as found by EncodingDetector (so valid);
// a UTF-8 byte-order mark is dropped. UTF-16 is made UTF-8 first (Utf16Transcoder).
QString DecodeText(QByteArrayView bytes, TextEncoding encoding);

// The charset a script for a page in `page` is written in: the page's own, but UTF-8 for UTF-16,
// which no interpreter of the six forms reads as source.
Charset ScriptCharset(TextEncoding page);

// How the engine's exact mode steps through text in a script charset.
LineEncoding LineEncodingOf(Charset scriptCharset);

// The script charset that steps through text so.
Charset CharsetOf(LineEncoding encoding);

// The first character of a text that a charset cannot hold: where it starts, and 1, or 2 for a
// surrogate pair.
struct Unencodable {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Unencodable&) const = default;
};

// The text through the encoder that `encoderFor` gives for it; or the first character that
// encoder cannot hold, found by encoding starts of the text with the encoders given for them.
std::expected<QByteArray, Unencodable> EncodeWith(
    QStringView text, const std::function<QStringEncoder(QStringView part)>& encoderFor);

// The text as a script for `page` is written: in ScriptCharset(page), never with a byte-order
// mark; or the first character that charset cannot hold.
std::expected<QByteArray, Unencodable> EncodeText(QStringView text, TextEncoding page);

// The name used in messages: "UTF-8", "GB18030", "Windows-1252", "UTF-16LE" or "UTF-16BE".
QString CharsetName(Charset charset);

}  // namespace tarnwick
