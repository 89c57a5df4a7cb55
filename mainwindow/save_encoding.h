#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <expected>

#include "fileio/text_encoding.h"

namespace tarnwick {

// The script as Save writes it in `charset`: UTF-16 with its byte-order mark, the others without
// one; or the first character the charset cannot hold.
std::expected<QByteArray, Unencodable> EncodeScript(QStringView text, Charset charset);

// The script with its opening line declaring `charset`, where that line declares the script's
// encoding (exact Jsp): a server reads the saved bytes by what it declares.
QString DeclaringCharset(const QString& script, Charset charset);

// Names the character of `text` that `charset` cannot hold (as EncodeScript found it) and its
// line, and asks whether to save in UTF-8 instead.
QString UnencodableQuestion(QStringView text, const Unencodable& where, Charset charset);

}  // namespace tarnwick
