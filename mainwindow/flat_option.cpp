/*
 * Handles the arrow and select keys of an option before the radio button can, so that arrows move
 * only the focus and the select keys do nothing.
 */
#include "mainwindow/flat_option.h"

#include <QKeyEvent>

namespace tarnwick {
namespace {

int FocusStep(int key) {
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            return 1;
        case Qt::Key_Left:
        case Qt::Key_Up:
            return -1;
        default:
            return 0;
    }
}

bool Selects(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Select;
}

}  // namespace

void FlatOption::keyPressEvent(QKeyEvent* event) {
    if (const int step = FocusStep(event->key()); step != 0) {
        const QList<FlatOption*> group =
            parentWidget()->findChildren<FlatOption*>(Qt::FindDirectChildrenOnly);
        const auto size = group.size();
        // Adding size keeps the sum from going negative: Left on the first of six gives (0 - 1 +
        // 6) % 6 = 5, the last.
        const auto next = (group.indexOf(this) + step + size) % size;
        group[next]->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Selects(event->key())) {
        return;
    }
    QRadioButton::keyPressEvent(event);
}

// Qt clicks a button when the space bar is released, so the release is held back as well as the
// press.
void FlatOption::keyReleaseEvent(QKeyEvent* event) {
    if (Selects(event->key())) {
        return;
    }
    QRadioButton::keyReleaseEvent(event);
}

bool FlatOption::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace tarnwick
