/*
 * Switches the input method as an editor gains and loses the focus. InputMethodRule acts as an
 * event filter and asks the platform anew at each focus change whether the rule applies.
 */
#include "mainwindow/input_method.h"

#include <QEvent>

namespace tarnwick {

InputMethodPlatform& SystemInputMethods() {
    static LinuxInputMethods platform;
    return platform;
}

InputMethodRule::InputMethodRule(InputMethodPlatform& platform, QString wanted, QObject* parent)
    : QObject(parent), platform_(platform), wanted_(std::move(wanted)) {}

bool InputMethodRule::Applies() const {
    return platform_.CanSwitch() &&
           wanted_.compare(platform_.DefaultInputMethod(), Qt::CaseInsensitive) != 0;
}

void InputMethodRule::FocusIn() {
    if (!Applies()) {
        return;
    }
    // When the wanted method is not loaded, the default layout is set rather than leaving whatever
    // was active.
    if (platform_.LoadedInputMethods().contains(wanted_, Qt::CaseInsensitive)) {
        platform_.SwitchTo(wanted_);
    } else {
        platform_.SwitchToDefaultLayout();
    }
}

void InputMethodRule::FocusOut() {
    if (Applies()) {
        platform_.SwitchToDefaultLayout();
    }
}

bool InputMethodRule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        FocusIn();
    } else if (event->type() == QEvent::FocusOut) {
        FocusOut();
    }
    // The base class returns false, so the editor still handles its own focus event.
    return QObject::eventFilter(watched, event);
}

}  // namespace tarnwick
