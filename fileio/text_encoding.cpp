#include "fileio/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "conversion/codec.h"

namespace tarnwick {
namespace {

constexpr QByteArrayView kUtf8ByteOrderMark(kUtf8Mark.data(), kUtf8Mark.size());

// Qt reaches GB18030 and Windows-1252 through ICU, whose Windows-1252 takes the five bytes the
// code page leaves out as U+0081, U+008D, U+008F, U+0090 and U+009D and writes them back, so
// every byte value round-trips. Stateless: a sequence cut off at the end is an error too.
constexpr auto kWholeText = QStringConverter::Flag::Stateless;

const char* IcuName(Charset charset) {
    return charset == Charset::Gb18030 ? "GB18030" : "windows-1252";
}

}  // namespace

std::optional<std::endian> Utf16ByteOrder(Charset charset) {
    switch (charset) {
        case Charset::Utf16Le:
            return std::endian::little;
        case Charset::Utf16Be:
            return std::endian::big;
        default:
            return std::nullopt;
    }
}

QString DecodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding.charset == Charset::Utf8) {
        if (encoding.byteOrderMark && bytes.startsWith(kUtf8ByteOrderMark)) {
            bytes = bytes.sliced(kUtf8ByteOrderMark.size());
        }
        // The mark is dropped here once; a second one belongs to the text.
        QStringDecoder decoder(QStringConverter::Utf8,
                               kWholeText | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(IcuName(encoding.charset), kWholeText);
    return decoder.decode(bytes);
}

Charset ScriptCharset(TextEncoding page) {
    return Utf16ByteOrder(page.charset) ? Charset::Utf8 : page.charset;
}

LineEncoding LineEncodingOf(Charset scriptCharset) {
    switch (scriptCharset) {
        case Charset::Gb18030:
            return LineEncoding::Gb18030;
        case Charset::Windows1252:
            return LineEncoding::Windows1252;
        default:
            return LineEncoding::Utf8;
    }
}

Charset CharsetOf(LineEncoding encoding) {
    switch (encoding) {
        case LineEncoding::Gb18030:
            return Charset::Gb18030;
        case LineEncoding::Windows1252:
            return Charset::Windows1252;
        default:
            return Charset::Utf8;
    }
}

namespace {

// The first character in `text` that `encodes` fails on; `encodes` fails on text and on every
// longer start of it that holds that character.
Unencodable FirstUnencodable(QStringView text, const std::function<bool(QStringView)>& encodes) {
    // Every longer start fails where a shorter one does, so the shortest failing one ends with
    // the character; a cut is never put between the halves of a surrogate pair.
    qsizetype good = 0;
    qsizetype bad = text.size();
    while (bad - good > 1) {
        qsizetype middle = good + (bad - good) / 2;
        if (text[middle].isLowSurrogate() && text[middle - 1].isHighSurrogate()) {
            ++middle;
            if (middle == bad) {
                middle -= 2;
                if (middle <= good) {
                    break;
                }
            }
        }
        (encodes(text.first(middle)) ? good : bad) = middle;
    }
    qsizetype start = bad - 1;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) {
        --start;
    }
    return {start, bad - start};
}

}  // namespace

std::expected<QByteArray, Unencodable> EncodeWith(
    QStringView text, const std::function<QStringEncoder(QStringView part)>& encoderFor) {
    const auto encode = [&](QStringView part) -> std::optional<QByteArray> {
        QStringEncoder encoder = encoderFor(part);
        QByteArray bytes = encoder.encode(part);
        if (encoder.hasError()) {
            return std::nullopt;
        }
        return bytes;
    };
    if (std::optional<QByteArray> bytes = encode(text)) {
        return *std::move(bytes);
    }
    return std::unexpected(
        FirstUnencodable(text, [&](QStringView part) { return encode(part).has_value(); }));
}

std::expected<QByteArray, Unencodable> EncodeText(QStringView text, TextEncoding page) {
    const Charset scriptCharset = ScriptCharset(page);
    return EncodeWith(text, [&](QStringView) {
        return scriptCharset == Charset::Utf8 ? QStringEncoder(QStringConverter::Utf8, kWholeText)
                                              : QStringEncoder(IcuName(scriptCharset), kWholeText);
    });
}

QString CharsetName(Charset charset) {
    switch (charset) {
        case Charset::Utf8:
            return QStringLiteral("UTF-8");
        case Charset::Utf16Le:
            return QStringLiteral("UTF-16LE");
        case Charset::Utf16Be:
            return QStringLiteral("UTF-16BE");
        case Charset::Gb18030:
            return QStringLiteral("GB18030");
        case Charset::Windows1252:
            return QStringLiteral("Windows-1252");
    }
    return {};
}

}  // namespace tarnwick
