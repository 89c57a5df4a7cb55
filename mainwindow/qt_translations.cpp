/*
 * Loads two Chinese catalogues, Qt's own from Qt's translations folder and the program's from its
 * resources, and installs each on the application if it loads.
 */
#include "mainwindow/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarnwick {
namespace {

void Install(QCoreApplication& application, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&application);
    if (translator->load(name, folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

void InstallQtChineseTranslations(QCoreApplication& application) {
    Install(application, QStringLiteral("qtbase_zh_CN"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void InstallChineseTranslations(QCoreApplication& application) {
    // Qt asks the translator installed last first, so for a text both catalogues hold the
    // program's wording wins.
    InstallQtChineseTranslations(application);
    // Built in, so it is always there.
    Install(application, QStringLiteral("tarnwick_zh_CN"),
            QStringLiteral(":/tarnwick/translations"));
}

}  // namespace tarnwick
