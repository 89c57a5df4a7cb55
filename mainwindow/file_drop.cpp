/*
 * Takes over drags that carry a local file and passes the file's path to a callback. One event
 * filter serves both a plain widget and an editor; for the editor it also relays text from other
 * programs, so that it can change the action reported back.
 */
#include "mainwindow/file_drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

namespace tarnwick {
namespace {

// Only the first URL counts: further files of the same drag are ignored, and a web address in
// front gives an empty path.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

class FileDropFilter : public QObject {
  public:
    FileDropFilter(QWidget& target, QObject& owner, bool editor,
                   std::function<void(const QString&)> import)
        : QObject(&owner), editor_(editor), import_(std::move(import)) {
        target.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The sendEvent below brings the same event back through this filter; passing_ lets it on
        // to the editor instead of recursing without end.
        if (passing_ ||
            (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
            return false;
        }
        auto* drop = static_cast<QDropEvent*>(event);
        if (!(drop->possibleActions() & Qt::CopyAction)) {
            return false;
        }
        if (const QString path = DroppedFile(drop->mimeData()); !path.isEmpty()) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (type == QEvent::Drop) {
                // The path is captured by value, for it must outlast this call; with the filter as
                // context, destroying the filter cancels the import.
                QTimer::singleShot(0, this, [this, path] { import_(path); });
            }
            return true;
        }
        // A drag with a source began in this program, so it is left alone and may stay a move.
        if (!editor_ || drop->source() != nullptr) {
            return false;
        }
        // Text from another program: the editor inserts it, taking the source's proposed action,
        // which may be a move; the source learns Copy instead.
        passing_ = true;
        QCoreApplication::sendEvent(watched, event);
        passing_ = false;
        if (drop->isAccepted()) {
            drop->setDropAction(Qt::CopyAction);
        }
        return true;
    }

  private:
    bool editor_;
    bool passing_ = false;
    std::function<void(const QString&)> import_;
};

}  // namespace

void ImportDroppedFiles(QWidget& target, std::function<void(const QString& path)> import) {
    new FileDropFilter(target, target, false, std::move(import));
}

void ImportDroppedFiles(QPlainTextEdit& editor, std::function<void(const QString& path)> import) {
    // Drag events reach the viewport, not the editor around it, so the filter watches there while
    // the editor owns it.
    new FileDropFilter(*editor.viewport(), editor, true, std::move(import));
}

}  // namespace tarnwick
