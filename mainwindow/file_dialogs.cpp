/*
 * Asks the user for one file through Qt's own dialog and places that dialog on the monitor.
 * ChooseFile builds the dialog, PrepareFileDialog sets its options, and ExecuteFileDialog selects
 * the last name, installs the placing filter and runs it. PrepareFileDialog has to come first, as
 * ExecuteFileDialog sets no options itself.
 */
#include "mainwindow/file_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QScreen>

namespace tarnwick {
namespace {

// There is no active window while another program has the focus; the parent's screen is taken
// then, and the primary one for a dialog without a parent.
QScreen* ScreenOfActiveWindow(const QWidget& dialog) {
    if (const QWidget* active = QApplication::activeWindow()) {
        return active->screen();
    }
    if (const QWidget* parent = dialog.parentWidget()) {
        return parent->screen();
    }
    return QGuiApplication::primaryScreen();
}

// Moves the dialog when it is shown, after its size is settled and before it appears.
class PlaceWhenShown : public QObject {
  public:
    PlaceWhenShown(QWidget& dialog, QScreen* screen) : dialog_(dialog), screen_(screen) {
        dialog_.installEventFilter(this);
    }
    ~PlaceWhenShown() override { dialog_.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && screen_ != nullptr) {
            const QRect monitor = screen_->geometry();
            const QSize size = dialog_.frameGeometry().size();
            // On a 1920 by 1080 monitor at 0,0 a 640 by 480 dialog goes to x = 1280 / 2 = 640 and
            // y = 600 / 3 = 200. Adding left and top keeps it on a monitor whose origin is
            // elsewhere.
            dialog_.move(monitor.left() + (monitor.width() - size.width()) / 2,
                         monitor.top() + (monitor.height() - size.height()) / 3);
        }
        // The event goes on, or the dialog would miss its own show handling.
        return false;
    }

  private:
    QWidget& dialog_;
    QScreen* screen_;
};

class QtFileDialogs final : public FileDialogSource {
  public:
    std::optional<QString> ChooseFile(Purpose purpose, QWidget& window,
                                      const QString& lastName) override {
        // A new dialog each time: a kept one keeps its file-name completer's list up, and still
        // grabbing, after it closes, so the list took the user's next click on the window.
        QFileDialog dialog(&window);
        dialog.setObjectName(purpose == Purpose::Open ? QStringLiteral("OpenDialog1")
                                                      : QStringLiteral("SaveDialog1"));
        if (purpose == Purpose::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        }
        PrepareFileDialog(dialog);
        return ExecuteFileDialog(dialog, lastName);
    }
};

}  // namespace

FileDialogSource& SystemFileDialogs() {
    static QtFileDialogs dialogs;
    return dialogs;
}

void PrepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
}

std::optional<QString> ExecuteFileDialog(QFileDialog& dialog, const QString& lastName) {
    dialog.selectFile(lastName);
    // The screen is looked up before exec, since the dialog itself becomes the active window once
    // it is shown.
    const PlaceWhenShown placement(dialog, ScreenOfActiveWindow(dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace tarnwick
