#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>

class QKeyEvent;
class QMimeData;

namespace tarnwick {

// The editor turns a pasted text's CR LF and lone CR, and U+2029, U+FDD0 and U+FDD1, into its own
// line breaks. A paste that makes the editor's whole text (into an empty editor, or over all of
// it), as pasting a page is, goes to `wholePaste` instead, which shows it as Import shows a file's
// text, so that an exact script prints the page as it was copied.
class PageEditor : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    std::function<void(const QString&)> wholePaste;

  protected:
    // The selected text only, as Qt's own plain text of it reads: Qt's copies the selection into
    // a document of its own, which for a page selected whole (and so offered as the X11 primary
    // selection) takes nine times the page's size, until another program selects something.
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarnwick
