#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarnwick {

// Every CR LF, lone CR and lone LF becomes LF, the break after the last line included. The bytes
// may be UTF-8 or GB18030: neither uses CR or LF inside a multi-byte character.
QByteArray NormaliseLineBreaks(QByteArrayView bytes);

}  // namespace tarnwick
