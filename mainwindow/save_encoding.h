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

// Names the first character `charset` cannot hold and its line, and asks whether to save in
// UTF-8 instead; empty when it holds them all.
QString UnencodableQuestion(QStringView text, Charset charset);

}  // namespace tarnwick
