#include "fileio/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tarnwick {
namespace {

constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");

// Qt reaches GB18030 through ICU; stateless, so a sequence cut off at the end is an error too.
constexpr auto kWholeText = QStringConverter::Flag::Stateless;

}  // namespace

std::optional<DecodedText> DecodeText(QByteArrayView bytes) {
    if (bytes.isValidUtf8()) {
        const bool mark = bytes.startsWith(kUtf8ByteOrderMark);
        if (mark) {
            bytes = bytes.sliced(kUtf8ByteOrderMark.size());
        }
        // The mark is dropped here once; a second one belongs to the text.
        QStringDecoder decoder(QStringConverter::Utf8,
                               kWholeText | QStringConverter::Flag::ConvertInitialBom);
        return DecodedText{decoder.decode(bytes), {Charset::Utf8, mark}};
    }
    QStringDecoder decoder("GB18030", kWholeText);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return DecodedText{std::move(text), {Charset::Gb18030, false}};
}

std::optional<QByteArray> EncodeText(QStringView text, TextEncoding encoding) {
    QStringEncoder encoder = encoding.charset == Charset::Utf8
                                 ? QStringEncoder(QStringConverter::Utf8, kWholeText)
                                 : QStringEncoder("GB18030", kWholeText);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    // An empty text stays an empty file, whatever the encoding.
    if (encoding.byteOrderMark && !bytes.isEmpty()) {
        bytes.prepend(kUtf8ByteOrderMark);
    }
    return bytes;
}

QString CharsetName(Charset charset) {
    return charset == Charset::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
}

}  // namespace tarnwick
