#pragma once

#include <QString>
#include <stdexcept>
#include <string>

class QWidget;

namespace tarnwick {

// A failure a command reports to the user; its text is shown as it is (UTF-8).
class UserError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Shows one error modally (error icon, OK button, titled "Tarnwick" as the window and the package
// are) and returns when the user has closed it.
void ShowError(QWidget* parent, const QString& text);

// Asks a question of our own modally (question icon, 是 and 否, titled "Tarnwick"); true for 是.
bool AskYesNo(QWidget* parent, const QString& question);

// Runs one command handler; an error it raises is shown and the event loop goes on.
template <class Handler>
void RunHandler(QWidget* parent, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(parent, QString::fromUtf8(error.what()));
    }
}

}  // namespace tarnwick
