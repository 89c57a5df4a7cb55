#include "fileio/path_text.h"

#include <QByteArray>

namespace tarnwick {
namespace {

constexpr char16_t kKeptByte = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= min && code <= 0x10FFFF && !surrogate ? length : 0;
}

}  // namespace

QString PathText(std::string_view path) {
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    while (!path.empty()) {
        const std::size_t length = Utf8SequenceLength(path);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(kKeptByte + static_cast<unsigned char>(path[0])));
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
        const bool afterHigh = i > 0 && message[i - 1].isHighSurrogate();
        if (c >= kKeptByte + 0x80 && c <= kKeptByte + 0xFF && !afterHigh) {
            flushPlain(i);
            bytes += static_cast<char>(c - kKeptByte);
            plainFrom = i + 1;
        }
    }
    flushPlain(message.size());
    return bytes;
}

}  // namespace tarnwick
