#include "mainwindow/error_display.h"

#include <QMessageBox>

#include "fileio/file_messages.h"

namespace tarnwick {

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarnwick"), WithFullStop(text),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // So that a path in the message can be copied (a click on the text, Ctrl+A, Ctrl+C).
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

}  // namespace tarnwick
