#pragma once

#include <QString>

#include <functional>

#include "fileio/text_encoding.h"

class QMenu;

namespace tarnwick {

// Adds a submenu titled `title` to `menu` listing the encodings a page or script can be in, with
// `current` checked; choosing one hands it to `choose`. Where `enabled` is false the entries are
// greyed, so that the current one can still be read.
QMenu* AddEncodingMenu(QMenu& menu, const QString& title, Charset current, bool enabled,
                       std::function<void(Charset)> choose);

}  // namespace tarnwick
