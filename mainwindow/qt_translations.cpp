/*
 * Looks for the catalogue in Qt's own translations directory and installs it only if it loads.
 */
#include "mainwindow/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarnwick {

void InstallQtChineseTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Installing does not pass ownership; the application deletes it as its parent.
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace tarnwick
