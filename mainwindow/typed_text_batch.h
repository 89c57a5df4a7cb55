#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QPlainTextEdit;

namespace tarnwick {

// The editor lays out a whole line again on every change, which takes a quarter of a second in a
// 2 MB one-line page, so each key typed there waits for every key before it. In a line that long
// the characters typed are gathered while they arrive and inserted together, as one key press
// that carries them all, once the keys waiting have been read: one layout for them instead of
// one each. Anything else that reaches the window (another key, a click, a shortcut, the input
// method, a drop, a change of focus) inserts what was gathered first, so that it acts on the text
// as typed.
class TypedTextBatch : public QObject {
  public:
    // `longLine`: the length of a line, in characters, from which typing into it is gathered.
    explicit TypedTextBatch(QPlainTextEdit& editor, int longLine = 64 * 1024);

    // Inserts what was gathered, if anything.
    void Flush();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    bool Gathers(const QKeyEvent& key) const;
    void Insert(QKeyEvent& key);
    bool InLongLine() const;

    QPlainTextEdit& editor_;
    const int longLine_;
    QString gathered_;
    int firstKey_ = 0;
    Qt::KeyboardModifiers firstModifiers_;
    bool inserting_ = false;  // our own key press is on its way to the editor
    bool flushPosted_ = false;
};

}  // namespace tarnwick
