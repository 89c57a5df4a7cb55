#pragma once

#include <QString>

#include <optional>

class QFileDialog;

namespace tarnwick {

// Qt's own dialog rather than the desktop's, so that it can be placed and driven by tests; one
// file, any name (Import reports a missing file itself), no question before overwriting.
void PrepareFileDialog(QFileDialog& dialog);

// Shows the dialog modally, opening on `lastName`, and gives the chosen file's full path, or
// nothing on cancel. Once laid out, the dialog stands horizontally centred on the monitor of the
// active window, a third of the free height from its top.
std::optional<QString> ExecuteFileDialog(QFileDialog& dialog, const QString& lastName);

}  // namespace tarnwick
