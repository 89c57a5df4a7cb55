/*
 * Builds a submenu of checkable encodings, of which the group lets one at a time be checked; the
 * group and the connections belong to the submenu and go with it.
 */
#include "mainwindow/encoding_menu.h"

#include <QActionGroup>
#include <QMenu>

namespace tarnwick {

QMenu* AddEncodingMenu(QMenu& menu, const QString& title, Charset current, bool enabled,
                       std::function<void(Charset)> choose) {
    QMenu* list = menu.addMenu(title);
    auto* group = new QActionGroup(list);
    for (const Charset charset : {Charset::Utf8, Charset::Gb18030, Charset::Windows1252,
                                  Charset::Utf16Le, Charset::Utf16Be}) {
        QAction* entry = list->addAction(CharsetName(charset));
        entry->setCheckable(true);
        entry->setChecked(charset == current);
        entry->setEnabled(enabled);
        group->addAction(entry);
        // Each entry keeps its own copy of the callback, which therefore outlives this call.
        QObject::connect(entry, &QAction::triggered, list, [choose, charset] { choose(charset); });
    }
    return list;
}

}  // namespace tarnwick
