#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace tarnwick {

// Where Import and Save get their file names from: Qt's file dialogs, or a stand-in in tests.
class FileDialogSource {
  public:
    enum class Purpose { Open, Save };

    virtual ~FileDialogSource() = default;
    // Asks modally over `window` for one file, opening on `lastName`; gives the chosen file's
    // full path, or nothing on cancel.
    virtual std::optional<QString> ChooseFile(Purpose purpose, QWidget& window,
                                              const QString& lastName) = 0;
};

// Qt's own dialogs, "OpenDialog1" and "SaveDialog1".
FileDialogSource& SystemFileDialogs();

// Qt's own dialog rather than the desktop's, so that it can be placed and driven by tests; one
// file, any name (Import reports a missing file itself), no question before overwriting.
void PrepareFileDialog(QFileDialog& dialog);

// Shows the dialog modally, opening on `lastName`, and gives the chosen file's full path, or
// nothing on cancel. Once laid out, the dialog stands horizontally centred on the monitor of the
// active window, a third of the free height from its top.
std::optional<QString> ExecuteFileDialog(QFileDialog& dialog, const QString& lastName);

}  // namespace tarnwick
