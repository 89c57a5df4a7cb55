#include "mainwindow/kept_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

#include "mainwindow/editor_text.h"

namespace tarnwick {

KeptText::KeptText(QPlainTextEdit& editor) : editor_(editor) {
    // Undo, redo, paste and typing all come through here with the span they changed.
    watch_ =
        QObject::connect(editor_.document(), &QTextDocument::contentsChange, &editor_,
                         [this](int position, int removed, int) { Edited(position, removed); });
}

KeptText::~KeptText() {
    QObject::disconnect(watch_);
}

void KeptText::Show(const QString& text) {
    kept_.clear();
    if (text != EditorText(editor_)) {
        ReplaceText(editor_, text);
        // The editor's text matches the given one character for character, so the kept
        // characters have their places in it.
        if (const QString shown = EditorText(editor_);
            shown != text && shown.size() == text.size()) {
            kept_ = text;
        }
    }
    length_ = front_ = back_ = text.size();
}

void KeptText::Edited(int position, int removed) {
    // The span may take in the document's own final paragraph separator.
    const qsizetype after = std::max<qsizetype>(length_ - position - removed, 0);
    front_ = std::min<qsizetype>(front_, position);
    back_ = std::min(back_, after);
    length_ = editor_.document()->characterCount() - 1;
    if (front_ == 0 && back_ == 0) {
        kept_.clear();
    }
}

QString KeptText::Text() const {
    QString current = EditorText(editor_);
    if (kept_.isEmpty()) {
        return current;
    }
    const qsizetype front = std::min(front_, current.size());
    const qsizetype back = std::min(back_, current.size() - front);
    QString text;
    text.reserve(current.size());
    text.append(QStringView(kept_).first(front));
    text.append(QStringView(current).sliced(front, current.size() - front - back));
    text.append(QStringView(kept_).last(back));
    return text;
}

}  // namespace tarnwick
