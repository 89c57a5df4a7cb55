#pragma once

#include <QString>

#include <functional>

class QPlainTextEdit;
class QWidget;

namespace tarnwick {

// A file dropped on `target` (from a file manager) is handed to `import` once the drop is over,
// so that a message box it raises does not hold up the drag source. The source is always told
// Copy: a move would let it delete the user's file. The target must accept drops.
void ImportDroppedFiles(QWidget& target, std::function<void(const QString& path)> import);

// The same for an editor, where dropped text from elsewhere is still inserted by the editor as
// usual, and its source told Copy too; a drag within the editor still moves the text.
void ImportDroppedFiles(QPlainTextEdit& editor, std::function<void(const QString& path)> import);

}  // namespace tarnwick
