#pragma once

#include <QMetaObject>
#include <QString>

#include <memory>
#include <optional>

class QAbstractUndoItem;
class QPlainTextEdit;

namespace tarnwick {

// An editor shows every CR LF, lone CR and LF as a line break, and holds U+2029, U+FDD0 and
// U+FDD1 only as paragraph breaks, so it gives all of them back as LF. A text shown through
// this is kept aside when the editor changed any of its characters, and read back with them in
// place wherever the user has not edited it since: before the first and after the last position
// any edit touched. A line break typed in between takes the text's own line break, when all its
// lines end alike, and otherwise `typedBreak`.
class KeptText {
  public:
    KeptText(QPlainTextEdit& editor, QString typedBreak);
    ~KeptText();
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

    // Shows text in the editor as one undo step, which `alongside` (if any) is undone and redone
    // with; one that shows it already keeps its caret, and makes no step.
    void Show(const QString& text, std::unique_ptr<QAbstractUndoItem> alongside = nullptr);
    // The editor's text, with the characters it changed back where it is unedited.
    QString Text() const;
    // Where a position in Text() is in the editor, whose line breaks are one character each.
    qsizetype EditorPosition(qsizetype textPosition) const;

  private:
    struct State {
        QString lineBreak;     // for line breaks in the edited part
        QString kept;          // empty when the editor holds the text as it was given
        qsizetype length = 0;  // of the editor's text
        qsizetype front = 0;   // characters at its start and end that no edit has touched
        qsizetype back = 0;
    };
    class ShownAgain;

    void Edited(int position, int removed);

    QPlainTextEdit& editor_;
    const QString typedBreak_;
    State state_;
    // Set by an undo or redo of a Show, for the change of text that follows it.
    std::optional<State> restoring_;
    QMetaObject::Connection watch_;
};

}  // namespace tarnwick
