#pragma once

#include <QString>
#include <QStringView>

#include "conversion/script_forms.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// Convert as the window does it, for the file Save will write: the text goes through the
// engine in the charset of the page's script (ScriptCharset), so exact mode escapes the bytes
// that file will hold, GB18030 trail bytes and Windows-1252 characters included. A UTF-8 page's
// byte-order mark is printed back as the script's first bytes. Text that charset cannot hold
// is converted as UTF-8 instead, and the script is then saved in UTF-8.
struct ConvertedPage {
    QString script;
    Charset charset;  // the one the script was made for, and Save writes
};
ConvertedPage ConvertPage(const ScriptStyle& style, Escaping mode, QStringView text,
                          TextEncoding page);

}  // namespace tarnwick
