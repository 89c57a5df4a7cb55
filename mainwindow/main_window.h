#pragma once

#include <QWidget>

#include <array>

#include "conversion/script_forms.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/input_method.h"

class QAbstractButton;
class QFileDialog;
class QGroupBox;
class QLabel;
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
    explicit TForm1(InputMethodPlatform& inputMethods = SystemInputMethods(),
                    QWidget* parent = nullptr);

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
    // Made on first use (CreateFileDialogs): Qt's own file dialog takes longer to build than
    // the rest of the window.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QLabel* Label2;
    QLabel* Label3;
    FlatCheckBox* FlatCheckBox1;  // exact escaping, read by Convert

    void CreateFileDialogs();

  public slots:
    // Each may raise an error; the window shows it and goes on.
    void FlatButton1Click();  // Convert
    void FlatButton2Click();  // Import
    void FlatButton3Click();  // Save
    void FlatButton4Click();  // Clear
    void FlatButton5Click();  // Copy
    void FlatRadioButton1Click();
    void FlatRadioButton2Click();
    void FlatRadioButton3Click();
    void FlatRadioButton4Click();
    void FlatRadioButton5Click();
    void FlatRadioButton6Click();

  protected:
    bool focusNextPrevChild(bool next) override;

  private:
    QPlainTextEdit* MakeEditor(QWidget* content, const char* name, const QRect& place,
                               const QColor& background);
    void Bind(QAbstractButton* control, void (TForm1::*handler)());
    std::array<FlatOption*, kFormCount> Options() const;
    QRadioButton* SelectedOption() const;

    QScrollArea* scrollArea_;
    InputMethodPlatform& inputMethods_;
};

}  // namespace tarnwick
