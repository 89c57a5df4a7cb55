/*
 * Takes the editor's text through bytes and back: encoded for the engine, converted there, then
 * decoded for display in the same charset.
 */
#include "mainwindow/page_conversion.h"

#include <optional>
#include <string>
#include <string_view>

#include "conversion/script_conversion.h"

namespace tarnwick {

ConvertedPage ConvertPage(const ScriptStyle& style, Escaping mode, QStringView text,
                          TextEncoding page) {
    QString source;
    if (page.byteOrderMark) {
        source.reserve(text.size() + 1);
        source.append(QChar::ByteOrderMark);
    }
    source.append(text);
    TextEncoding script{ScriptCharset(page), false};
    std::expected<QByteArray, Unencodable> bytes = EncodeText(source, page);
    // The charset changes along with the bytes, so ConvertText, DecodeText and the returned
    // charset all follow the fallback.
    if (!bytes) {
        script = {Charset::Utf8, false};
        bytes = source.toUtf8();
    }
    const std::string converted = ConvertText(
        style, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())),
        "\r\n", mode, LineEncodingOf(script.charset));
    // Frees the encoded page before decoding allocates another large string; converted holds its
    // own data.
    bytes->clear();
    return {DecodeText(QByteArrayView(converted.data(), std::ssize(converted)), script),
            script.charset};
}

}  // namespace tarnwick
