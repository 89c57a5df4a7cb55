#pragma once

#include <QString>

#include "fileio/file_error.h"

class QWidget;

namespace tarnwick {

// Shows one error modally (error icon, OK button, titled "Tarnwick" as the window and the package
// are) and returns when the user has closed it.
void ShowError(QWidget* parent, const QString& text);

// Asks a question of our own modally (question icon, 是 and 否, titled "Tarnwick"); true for 是.
bool AskYesNo(QWidget* parent, const QString& question);

// Runs one command handler; the failure it gives is shown and the event loop goes on. The one
// place where the window reports a failure.
template <class Handler>
void RunHandler(QWidget* parent, Handler&& handler) {
    if (const FileResult<> done = handler(); !done) {
        ShowError(parent, done.error().message);
    }
}

}  // namespace tarnwick
