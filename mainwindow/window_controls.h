#pragma once

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"

namespace tarnwick {

// The window's controls, found by their object names as an accessibility tool finds them, for
// tests and benchmarks: the window keeps its own pointers private.
struct WindowControls {
    explicit WindowControls(const TForm1& window)
        : FlatGroupBox1(Find<QGroupBox>(window, "FlatGroupBox1")),
          FlatRadioButton1(Find<FlatOption>(window, "FlatRadioButton1")),
          FlatRadioButton2(Find<FlatOption>(window, "FlatRadioButton2")),
          FlatRadioButton3(Find<FlatOption>(window, "FlatRadioButton3")),
          FlatRadioButton4(Find<FlatOption>(window, "FlatRadioButton4")),
          FlatRadioButton5(Find<FlatOption>(window, "FlatRadioButton5")),
          FlatRadioButton6(Find<FlatOption>(window, "FlatRadioButton6")),
          FlatButton1(Find<QPushButton>(window, "FlatButton1")),
          FlatButton2(Find<QPushButton>(window, "FlatButton2")),
          FlatButton3(Find<QPushButton>(window, "FlatButton3")),
          FlatButton4(Find<QPushButton>(window, "FlatButton4")),
          FlatButton5(Find<QPushButton>(window, "FlatButton5")),
          Label1(Find<QLabel>(window, "Label1")),
          Memo1(Find<QPlainTextEdit>(window, "Memo1")),
          Memo2(Find<QPlainTextEdit>(window, "Memo2")),
          Label2(Find<QLabel>(window, "Label2")),
          Label3(Find<QLabel>(window, "Label3")),
          FlatCheckBox1(static_cast<FlatCheckBox*>(Find<QCheckBox>(window, "FlatCheckBox1"))),
          MenuItem1(Find<QAction>(window, "MenuItem1")),
          MenuItem2(Find<QAction>(window, "MenuItem2")) {}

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
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QLabel* Label2;
    QLabel* Label3;
    FlatCheckBox* FlatCheckBox1;
    QAction* MenuItem1;
    QAction* MenuItem2;

  private:
    template <class Control>
    static Control* Find(const TForm1& window, const char* name) {
        auto* control = window.findChild<Control*>(QLatin1StringView(name));
        Q_ASSERT(control != nullptr);
        return control;
    }
};

inline WindowControls Controls(const TForm1& window) {
    return WindowControls(window);
}

}  // namespace tarnwick
