#pragma once

class QCoreApplication;

namespace tarnwick {

// Qt's own words (file dialogs, message box buttons) in Simplified Chinese, like the window.
// Without the translations installed, Qt's English stays.
void InstallQtChineseTranslations(QCoreApplication& application);

// Those and the window's own messages, as the program starts: whatever the locale, for the window
// is Chinese throughout, and a Chinese window with English messages would read as half done.
void InstallChineseTranslations(QCoreApplication& application);

}  // namespace tarnwick
