#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace tarnwick {

// The user's settings (the style chosen per form) go to a folder of the test's own, set before
// the application reads them.
inline QTemporaryDir& ConfigHome() {
    static QTemporaryDir dir;
    return dir;
}
inline const bool kConfigured = [] {
    return qputenv("XDG_CONFIG_HOME", ConfigHome().path().toLocal8Bit());
}();

}  // namespace tarnwick
