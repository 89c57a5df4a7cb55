#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "mainwindow/typed_text_batch.h"

namespace tarnwick {

// Keys typed while the editor is busy wait in the event queue, as they do after a key press in a
// long line: here every line counts as long, and the keys are posted, so that they are queued
// together as they would arrive.
class TypedTextBatchTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        editor_ = new QPlainTextEdit(window_.get());
        button_ = new QPushButton(QStringLiteral("read"), window_.get());
        button_->setGeometry(0, 200, 80, 25);
        editor_->setGeometry(0, 0, 300, 180);
        new TypedTextBatch(*editor_, 1);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        editor_->setFocus();
        editor_->setPlainText(QStringLiteral("<p></p>"));
        editor_->moveCursor(QTextCursor::End);
    }
    void cleanup() { window_.reset(); }

    void queuedCharactersGoInAtOnceAndUndoAsTyping() {
        QSignalSpy changes(editor_->document(), &QTextDocument::contentsChange);
        PostText(QStringLiteral("abcdefghijklmnopqrst"));
        QTRY_COMPARE(editor_->toPlainText(), QStringLiteral("<p></p>abcdefghijklmnopqrst"));
        QCOMPARE(changes.count(), 1);
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor_->toPlainText(), QStringLiteral("<p></p>"));
    }

    // With the window's own bound, a key in an ordinary line is in the text as soon as it is
    // handled; typing into a long line is gathered.
    void onlyALongLineIsGathered() {
        QPlainTextEdit editor;
        new TypedTextBatch(editor);
        editor.show();
        QTest::keyClicks(&editor, QStringLiteral("ab"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("ab"));

        const QString longLine(64 * 1024, u'x');
        editor.setPlainText(longLine);
        editor.moveCursor(QTextCursor::End);
        QSignalSpy changes(editor.document(), &QTextDocument::contentsChange);
        for (QChar c : QStringLiteral("cd")) {
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QCoreApplication::postEvent(
                    &editor, new QKeyEvent(type, Qt::Key_C, Qt::NoModifier, QString(c)));
            }
        }
        QTRY_COMPARE(editor.toPlainText(), longLine + "cd");
        QCOMPARE(changes.count(), 1);
    }

    // Another key acts after the characters queued before it, and before those after it.
    void otherKeysActInTheirPlace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("Left") << "ab" << int(Qt::Key_Left) << "c"
                              << "<p></p>acb";
        QTest::newRow("Backspace") << "xy" << int(Qt::Key_Backspace) << "z"
                                   << "<p></p>xz";
        QTest::newRow("Home") << "ab" << int(Qt::Key_Home) << "c"
                              << "c<p></p>ab";
        QTest::newRow("Return") << "ab" << int(Qt::Key_Return) << "c"
                                << "<p></p>ab\nc";
    }
    void otherKeysActInTheirPlace() {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(QString, text);
        PostText(before);
        PostKey(static_cast<Qt::Key>(key), key == Qt::Key_Return ? QStringLiteral("\r") : "");
        PostText(after);
        QTRY_COMPARE(editor_->toPlainText(), text);
    }

    // A click on a button reads what was typed before it, though not yet shown.
    void aClickElsewhereFindsTheTypedText() {
        QString read;
        connect(button_, &QPushButton::clicked, this, [&] { read = editor_->toPlainText(); });
        PostText(QStringLiteral("ab"));
        const QPointF inside(10, 10);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                button_,
                new QMouseEvent(type, inside, button_->mapToGlobal(inside), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
        QTRY_COMPARE(read, QStringLiteral("<p></p>ab"));
    }

    // Text from the input method lands after the keys typed before it.
    void inputMethodTextFollowsTheTypedKeys() {
        PostText(QStringLiteral("ab"));
        auto* commit = new QInputMethodEvent;
        commit->setCommitString(QStringLiteral("中文"));
        QCoreApplication::postEvent(editor_, commit);
        PostText(QStringLiteral("c"));
        QTRY_COMPARE(editor_->toPlainText(), QStringLiteral("<p></p>ab中文c"));
    }

  private:
    void PostKey(Qt::Key key, const QString& text) {
        QCoreApplication::postEvent(editor_,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(editor_,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    void PostText(const QString& text) {
        for (QChar c : text) {
            PostKey(static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
        }
    }

    std::unique_ptr<QWidget> window_;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::TypedTextBatchTest)
#include "typed_text_batch_test.moc"
