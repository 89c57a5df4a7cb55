#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

enum class Charset { Utf8, Gb18030 };

// How a file stored its text, so that a save can store text the same way.
struct TextEncoding {
    Charset charset = Charset::Utf8;
    bool byteOrderMark = false;

    friend bool operator==(const TextEncoding&, const TextEncoding&) = default;
};

struct DecodedText {
    QString text;
    TextEncoding encoding;
};

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped from the text and
// remembered), GB18030 otherwise; nothing when they are not valid GB18030 either.
std::optional<DecodedText> DecodeText(QByteArrayView bytes);

// Nothing when the encoding cannot hold every character of the text. The byte-order mark goes
// before a text that is not empty.
std::optional<QByteArray> EncodeText(QStringView text, TextEncoding encoding);

// The name used in messages: "UTF-8" or "GB18030".
QString CharsetName(Charset charset);

}  // namespace tarnwick
