#include "mainwindow/error_display.h"

#include <QMessageBox>

#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

// Every box of the program: its text shown as written, never read as markup (a path or a line
// of a page may hold "<b>"), and selectable, so that a path in it can be copied (a click on the
// text, Ctrl+A, Ctrl+C).
void MakePlain(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

}  // namespace

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarnwick"), MessageAsShown(text),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    MakePlain(box);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tarnwick"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setDefaultButton(QMessageBox::Yes);
    MakePlain(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace tarnwick
