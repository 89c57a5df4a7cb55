#pragma once

#include <QMetaObject>
#include <QString>

class QPlainTextEdit;

namespace tarnwick {

// An editor's document holds U+2029, U+FDD0 and U+FDD1 only as paragraph breaks, so it shows
// them as line breaks and gives them back as such. A text shown through this is kept aside when
// the editor changed any of its characters, and read back with them in place wherever the user
// has not edited it since: before the first and after the last position any edit touched.
class KeptText {
  public:
    explicit KeptText(QPlainTextEdit& editor);
    ~KeptText();
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

    // Shows text in the editor as one undo step; one that shows it already keeps its caret.
    void Show(const QString& text);
    // The editor's text, with the characters it changed back where it is unedited.
    QString Text() const;

  private:
    void Edited(int position, int removed);

    QPlainTextEdit& editor_;
    QString kept_;          // empty when the editor holds the text as it was given
    qsizetype length_ = 0;  // of the editor's text
    qsizetype front_ = 0;   // characters at its start and end that no edit has touched
    qsizetype back_ = 0;
    QMetaObject::Connection watch_;
};

}  // namespace tarnwick
