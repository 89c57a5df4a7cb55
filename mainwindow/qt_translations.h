#pragma once

class QCoreApplication;

namespace tarnwick {

// Qt's own words (file dialogs, message box buttons) in Simplified Chinese, like the window.
// Without the translations installed, Qt's English stays.
void InstallQtChineseTranslations(QCoreApplication& application);

}  // namespace tarnwick
