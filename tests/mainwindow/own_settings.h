#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tarnwick {

// The user's settings (the style chosen per form) go to a folder of the test's own, set before
// the application reads them. QStandardPaths' test mode ignores XDG_CONFIG_HOME and puts every
// test's settings in one folder, where another test running meanwhile would read the styles this
// one picks; the explicit path holds in either mode.
inline QTemporaryDir& ConfigHome() {
    static QTemporaryDir dir;
    return dir;
}
inline const bool kConfigured = [] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigHome().path());
    return qputenv("XDG_CONFIG_HOME", ConfigHome().path().toLocal8Bit());
}();

}  // namespace tarnwick
