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

// The window's controls in the order of the form's layout: each one's type and name. OpenDialog1
// and SaveDialog1 come from the FileDialogSource; FlatCheckBox1 is exact escaping, read by
// Convert; MenuItem1 is "还原为原文" in Memo1's context menu (Ctrl+Shift+R), MenuItem2
// "还原为模板" beside it, for the template forms' scripts.
#define TARNWICK_TFORM1_CONTROLS(X) \
    X(QGroupBox, FlatGroupBox1)     \
    X(FlatOption, FlatRadioButton1) \
    X(FlatOption, FlatRadioButton2) \
    X(FlatOption, FlatRadioButton3) \
    X(FlatOption, FlatRadioButton4) \
    X(FlatOption, FlatRadioButton5) \
    X(FlatOption, FlatRadioButton6) \
    X(QPushButton, FlatButton1)     \
    X(QPushButton, FlatButton2)     \
    X(QPushButton, FlatButton3)     \
    X(QPushButton, FlatButton4)     \
    X(QPushButton, FlatButton5)     \
    X(QLabel, Label1)               \
    X(QPlainTextEdit, Memo1)        \
    X(QPlainTextEdit, Memo2)        \
    X(QLabel, Label2)               \
    X(QLabel, Label3)               \
    X(FlatCheckBox, FlatCheckBox1)  \
    X(QAction, MenuItem1)           \
    X(QAction, MenuItem2)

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
    // Each control's type and name, which is also its object name (see WindowControls).
#define TARNWICK_CONTROL_MEMBER(Type, name) Type* name;
    TARNWICK_TFORM1_CONTROLS(TARNWICK_CONTROL_MEMBER)
#undef TARNWICK_CONTROL_MEMBER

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
