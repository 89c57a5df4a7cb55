#include "mainwindow/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

namespace tarnwick {
namespace {

QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

class FileDropFilter : public QObject {
  public:
    FileDropFilter(QPlainTextEdit& editor, std::function<void(const QString&)> import)
        : QObject(&editor), import_(std::move(import)) {
        editor.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return false;
        }
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedFile(drop->mimeData());
        if (path.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
            return false;
        }
        // Always a copy: accepting a move would let the file manager delete the user's file.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop) {
            QTimer::singleShot(0, this, [this, path] { import_(path); });
        }
        return true;
    }

  private:
    std::function<void(const QString&)> import_;
};

}  // namespace

void ImportDroppedFiles(QPlainTextEdit& editor, std::function<void(const QString& path)> import) {
    new FileDropFilter(editor, std::move(import));
}

}  // namespace tarnwick
