#pragma once

#include <QString>

#include <functional>

class QPlainTextEdit;

namespace tarnwick {

// A file dropped onto the editor (from a file manager) is handed to `import` once the drop is
// over, so that a message box it raises does not hold up the drag source; dropped text is still
// inserted by the editor as usual.
void ImportDroppedFiles(QPlainTextEdit& editor, std::function<void(const QString& path)> import);

}  // namespace tarnwick
