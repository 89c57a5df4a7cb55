#pragma once

#include <QWidget>

#include <array>
#include <optional>

#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"
#include "fileio/file_error.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/input_method.h"

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace tarnwick {

class FlatCheckBox;

// The output form chosen last: written only by the option handlers, read only by Convert.
extern int ScriptKind;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Tests hand in stand-ins for what the desktop provides.
    explicit TForm1(InputMethodPlatform& inputMethods = SystemInputMethods(),
                    FileDialogSource& fileDialogs = SystemFileDialogs(), QWidget* parent = nullptr);

    FileCommands& Files() { return *files_; }

    // The editors' context menus, made afresh each time, so that their checks show the present
    // encodings; the caller owns them.
    QMenu* SourceMenu();
    QMenu* OutputMenu();

    // The handlers, bound to the controls' clicks; each may fail, and the window then shows why
    // and goes on.
    FileResult<> FlatButton1Click();  // Convert
    FileResult<> FlatButton2Click();  // Import
    FileResult<> FlatButton3Click();  // Save
    FileResult<> FlatButton4Click();  // Clear
    FileResult<> FlatButton5Click();  // Copy
    FileResult<> MenuItem1Click();    // Reverse: the script in Memo1 back to the page it writes
    FileResult<> MenuItem2Click();    // The same, as a template that keeps the script's code
    // Each option's click: ScriptKind becomes its form's number, 1 to 6.
    void FlatRadioButtonClick(int kind);

  protected:
    bool focusNextPrevChild(bool next) override;
    // Keeps the stored place where the window fits its screen, else moves it just enough.
    void showEvent(QShowEvent* event) override;

  private:
    // The controls, named as in the form's layout; tests find them by these object names
    // (see WindowControls).
    QGroupBox* FlatGroupBox1;
    FlatOption* FlatRadioButton1;
    FlatOption* FlatRadioButton2;
    FlatOption* FlatRadioButton3;
    FlatOption* FlatRadioButton4;
    FlatOption* FlatRadioButton5;
    FlatOption* FlatRadioButton6;
    QPushButton* FlatButton1;
    QPushButton* FlatButton2;
    QPushButton* FlatButton3;
    QPushButton* FlatButton4;
    QPushButton* FlatButton5;
    QLabel* Label1;
    // OpenDialog1 and SaveDialog1 come from the FileDialogSource.
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QLabel* Label2;
    QLabel* Label3;
    FlatCheckBox* FlatCheckBox1;  // exact escaping, read by Convert
    QAction* MenuItem1;           // "还原为原文" in Memo1's context menu, Ctrl+Shift+R
    QAction* MenuItem2;           // "还原为模板" beside it, for the template forms' scripts
    QAction* MenuItem2;           // "还原为模板" beside it, for the template forms' scripts

    FileResult<> ShowReversed(ReverseMode mode);
    QPlainTextEdit* MakeEditor(const char* name, const QRect& place, const QColor& background);
    void Bind(QAbstractButton* control, FileResult<> (TForm1::*handler)());
    void AddShortcuts();
    void AddContextMenu(QPlainTextEdit* editor, QMenu* (TForm1::*make)());
    std::array<FlatOption*, kFormCount> Options() const;
    QRadioButton* SelectedOption() const;

    InputMethodPlatform& inputMethods_;
    QWidget* content_;
    QScrollArea* scrollArea_;
    std::optional<FileCommands> files_;  // made once the editors are there
};

}  // namespace tarnwick
