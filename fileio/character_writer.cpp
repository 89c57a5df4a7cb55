/*
 * Writes one code point as GB18030, ASCII directly and the rest through Qt's encoder, and leaves
 * out untouched when it returns false.
 */
#include "fileio/character_writer.h"

#include <QStringEncoder>

#include "conversion/codec.h"

namespace tarnwick {

bool AppendGb18030Character(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    if (code > 0x10FFFF || IsSurrogate(code)) {
        return false;
    }
    const char32_t one[] = {code};
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    // A code above 0xFFFF becomes two UTF-16 units in the QString, encoded together.
    const QByteArray bytes = encoder.encode(QString::fromUcs4(one, 1));
    if (encoder.hasError() || bytes.isEmpty()) {
        return false;
    }
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

}  // namespace tarnwick
