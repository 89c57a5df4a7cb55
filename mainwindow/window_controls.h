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
    explicit WindowControls(const TForm1& window) {
#define TARNWICK_FIND_CONTROL(Type, name) name = Find<Type>(window, #name);
        TARNWICK_TFORM1_CONTROLS(TARNWICK_FIND_CONTROL)
#undef TARNWICK_FIND_CONTROL
    }

#define TARNWICK_CONTROL_MEMBER(Type, name) Type* name = nullptr;
    TARNWICK_TFORM1_CONTROLS(TARNWICK_CONTROL_MEMBER)
#undef TARNWICK_CONTROL_MEMBER

  private:
    template <class Control>
    static Control* Find(const TForm1& window, const char* name) {
        // Not every control's class has its own meta-object, so the name alone finds it.
        auto* control = static_cast<Control*>(window.findChild<QObject*>(QLatin1StringView(name)));
        Q_ASSERT(control != nullptr);
        return control;
    }
};

inline WindowControls Controls(const TForm1& window) {
    return WindowControls(window);
}

}  // namespace tarnwick
