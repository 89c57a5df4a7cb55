/*
 * Turns file names into message text and back: PathText maps each byte outside valid UTF-8 to one
 * code unit, and MessageBytes reverses that.
 */
#include "fileio/path_text.h"

#include <QByteArray>

#include "conversion/codec.h"

namespace tarnwick {
QString PathText(std::string_view path) {
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    while (!path.empty()) {
        const std::size_t length = WellFormedUtf8Length(path);
        if (length == 0) {
            // One byte per round, so decoding resumes right after it: 0xFF becomes U+DCFF.
            text +=
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(path[0])));
            path.remove_prefix(1);
        } else {
            text += QString::fromUtf8(path.data(), static_cast<qsizetype>(length));
            path.remove_prefix(length);
        }
    }
    return text;
}

std::string MessageBytes(const QString& message) {
    std::string bytes;
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype to) {
        bytes += message.mid(plainFrom, to - plainFrom).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char16_t c = message[i].unicode();
        // A low surrogate after a high one is half of a real character: U+1F4A9 is D83D DCA9, and
        // DCA9 alone would pass for byte 0xA9.
        const bool afterHigh = i > 0 && message[i - 1].isHighSurrogate();
        if (c >= kKeptByteBase + 0x80 && c <= kKeptByteBase + 0xFF && !afterHigh) {
            flushPlain(i);
            bytes += static_cast<char>(c - kKeptByteBase);
            plainFrom = i + 1;
        }
    }
    flushPlain(message.size());
    return bytes;
}

}  // namespace tarnwick
