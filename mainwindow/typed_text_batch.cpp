#include "mainwindow/typed_text_batch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace tarnwick {

namespace {

// Events that read or change the text, or move the focus, whoever they are for: gathered
// characters go in before them. The input method's queries are not among them: every key press
// asks one, and the editor tells the input method again once the characters are in.
bool NeedsTheTypedText(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::TouchBegin:
        case QEvent::Close:
        case QEvent::Hide:
            return true;
        default:
            return false;
    }
}

}  // namespace

TypedTextBatch::TypedTextBatch(QPlainTextEdit& editor, int longLine)
    : QObject(&editor), editor_(editor), longLine_(longLine) {
    // The whole application's events: a click on a button must find the typed text in place.
    qApp->installEventFilter(this);
}

bool TypedTextBatch::Gathers(const QKeyEvent& key) const {
    const QString text = key.text();
    if (text.isEmpty() || editor_.isReadOnly() || editor_.overwriteMode() ||
        (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool TypedTextBatch::eventFilter(QObject* watched, QEvent* event) {
    if (inserting_) {
        return false;
    }
    const bool toEditor = watched == &editor_;
    if (toEditor && event->type() == QEvent::KeyPress && Gathers(*static_cast<QKeyEvent*>(event))) {
        auto& key = *static_cast<QKeyEvent*>(event);
        if (gathered_.isEmpty() && !InLongLine()) {
            return false;
        }
        if (gathered_.isEmpty()) {
            firstKey_ = key.key();
            firstModifiers_ = key.modifiers();
        }
        gathered_ += key.text();
        if (!flushPosted_) {
            flushPosted_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return true;
    }
    // A key to be gathered comes to the window before the editor, and asks both first whether
    // it is a shortcut; only a shortcut it is needs the text.
    const bool keyToGather =
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        Gathers(*static_cast<QKeyEvent*>(event));
    if (!gathered_.isEmpty() && !keyToGather && NeedsTheTypedText(event->type())) {
        Flush();
    }
    return false;
}

void TypedTextBatch::customEvent(QEvent*) {
    flushPosted_ = false;
    Flush();
}

void TypedTextBatch::Flush() {
    if (gathered_.isEmpty()) {
        return;
    }
    QKeyEvent key(QEvent::KeyPress, firstKey_, firstModifiers_, gathered_, false,
                  static_cast<quint16>(std::min<qsizetype>(gathered_.size(), 0xffff)));
    gathered_.clear();
    Insert(key);
}

bool TypedTextBatch::InLongLine() const {
    // A selection typed over may span lines: the line it starts in is the one laid out again.
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(cursor.selectionStart());
    return cursor.block().length() >= longLine_;
}

void TypedTextBatch::Insert(QKeyEvent& key) {
    inserting_ = true;
    QApplication::sendEvent(&editor_, &key);
    inserting_ = false;
}

}  // namespace tarnwick
