/*
 * Checks that KeptText gives back the text put into a QPlainTextEdit, with the separators and line
 * breaks that the editor shows as plain breaks. Each test calls Show, then changes the editor
 * directly, by keys, a cursor or setPlainText, and compares Text() with the text expected, so
 * KeptText has to work out by itself what was edited. EditorPosition is checked as the map from
 * offsets in that text to places in the editor.
 */
#include <QPlainTextEdit>
#include <QtTest>

#include <functional>

#include "mainwindow/editor_text.h"
#include "mainwindow/kept_text.h"

namespace tarnwick {

// The characters the editor turns into line breaks come back wherever the user did not edit.
class KeptTextTest : public QObject {
    Q_OBJECT

  private:
    // Only letters are compared, because a break can take two characters in the text and one in
    // the editor. For "a\r\nb\r\nc" the b at 3 must be shown at 2, and the end at 7 must map to 5.
    // A failed check returns from this helper alone, so the calling test runs on.
    static void VerifyLettersAreWhereShown(const KeptText& kept, const QPlainTextEdit& editor) {
        const QString text = kept.Text();
        const QString shown = EditorText(editor);
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (text[at].isLetter()) {
                const qsizetype place = kept.EditorPosition(at);
                QVERIFY2(place < shown.size() && shown[place] == text[at],
                         qPrintable(QStringLiteral("%1 at %2 is shown at %3")
                                        .arg(text[at])
                                        .arg(at)
                                        .arg(place)));
            }
        }
        QCOMPARE(kept.EditorPosition(text.size()), shown.size());
    }

  private slots:
    void keepsTheCharactersOutsideTheEditedSpan_data() {
        QTest::addColumn<std::function<void(QPlainTextEdit&)>>("edit");
        QTest::addColumn<QString>("text");
        // Seven characters, each shown as one, so an editor position is also an offset here: 3
        // lies between b and U+FDD0, 4 between U+FDD0 and c.
        const QString page = u"a\u2029b\uFDD0c\uFDD1\n"_qs;
        auto typeAt = [](int position, QString keys) {
            // Captured by copy, since the function runs after typeAt has returned, when the test
            // slot fetches its row.
            return std::function<void(QPlainTextEdit&)>([=](QPlainTextEdit& editor) {
                QTextCursor cursor = editor.textCursor();
                cursor.setPosition(position);
                editor.setTextCursor(cursor);
                QTest::keyClicks(&editor, keys);
            });
        };
        QTest::newRow("unedited") << std::function<void(QPlainTextEdit&)>() << page;
        QTest::newRow("typed at the end") << typeAt(7, "xy") << u"a\u2029b\uFDD0c\uFDD1\nxy"_qs;
        QTest::newRow("typed between them") << typeAt(3, "x") << u"a\u2029bx\uFDD0c\uFDD1\n"_qs;
        QTest::newRow("typed at the start") << typeAt(0, "x") << u"xa\u2029b\uFDD0c\uFDD1\n"_qs;
        QTest::newRow("one break deleted")
            << std::function<void(QPlainTextEdit&)>([](QPlainTextEdit& editor) {
                   QTextCursor cursor = editor.textCursor();
                   cursor.setPosition(4);
                   editor.setTextCursor(cursor);
                   QTest::keyClick(&editor, Qt::Key_Backspace);
               })
            << u"a\u2029bc\uFDD1\n"_qs;
        QTest::newRow("a new line typed where one was")
            << std::function<void(QPlainTextEdit&)>([](QPlainTextEdit& editor) {
                   // Backspace at 2 removes the U+2029 and Return puts a break in the same place.
                   // The editor looks as before, but that break is now the user's, so a plain one
                   // is expected.
                   QTextCursor cursor = editor.textCursor();
                   cursor.setPosition(2);
                   editor.setTextCursor(cursor);
                   QTest::keyClick(&editor, Qt::Key_Backspace);
                   QTest::keyClick(&editor, Qt::Key_Return);
               })
            << u"a\nb\uFDD0c\uFDD1\n"_qs;
        // The new text ends in a line break where the old one had U+FDD1 and a break: it must
        // not pick them up.
        QTest::newRow("everything replaced")
            << std::function<void(QPlainTextEdit&)>([](QPlainTextEdit& editor) {
                   editor.selectAll();
                   QTest::keyClicks(&editor, "q");
                   QTest::keyClick(&editor, Qt::Key_Return);
                   QTest::keyClick(&editor, Qt::Key_Return);
               })
            << u"q\n\n"_qs;
        QTest::newRow("cleared") << std::function<void(QPlainTextEdit&)>(
                                        [](QPlainTextEdit& editor) { editor.clear(); })
                                 << QString();
    }
    void keepsTheCharactersOutsideTheEditedSpan() {
        QFETCH(std::function<void(QPlainTextEdit&)>, edit);
        QFETCH(QString, text);
        QPlainTextEdit editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        KeptText kept(editor, QStringLiteral("\n"));
        kept.Show(u"a\u2029b\uFDD0c\uFDD1\n"_qs);
        QCOMPARE(EditorText(editor), u"a\nb\nc\n\n"_qs);
        // The unedited row holds an empty function, and calling one would throw
        // std::bad_function_call.
        if (edit) {
            edit(editor);
        }
        QCOMPARE(kept.Text(), text);
    }

    // Exact mode prints a page's own line breaks; a line typed into it ends like its others.
    // Every letter of the text is found where the editor shows it.
    void keepsTheLineBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");  // after a new line typed at the second line's end
        QTest::newRow("CR LF") << "a\r\nb\r\nc"
                               << "a\r\nb\r\n\r\nc";
        QTest::newRow("CR") << "a\rb\rc\r"
                            << "a\rb\r\rc\r";
        QTest::newRow("LF") << "a\nb\nc\n"
                            << "a\nb\n\nc\n";
        QTest::newRow("mixed: the editor's own") << "a\rb\r\nc\n"
                                                 << "a\rb\n\r\nc\n";
        // Position 3 of the shown text is just after the first break here, so the new LF lands
        // ahead of c and the CR LF has to stay whole.
        QTest::newRow("mixed, typed before a CR LF") << "ab\r\nc\rd"
                                                     << "ab\r\n\nc\rd";
    }
    void keepsTheLineBreaks() {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QPlainTextEdit editor;
        KeptText kept(editor, QStringLiteral("\n"));
        kept.Show(text);
        // CR LF goes first; the other way round, each pair would become two breaks.
        QCOMPARE(EditorText(editor), QString(text).replace("\r\n", "\n").replace('\r', '\n'));
        QCOMPARE(kept.Text(), text);
        VerifyLettersAreWhereShown(kept, editor);
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(3);
        cursor.insertText(QStringLiteral("\n"));
        QCOMPARE(kept.Text(), typed);
        VerifyLettersAreWhereShown(kept, editor);
    }

    // The output editor: its script's own line breaks, and CR LF for what is typed into it.
    void typedLinesTakeTheGivenBreak() {
        QPlainTextEdit editor;
        KeptText kept(editor, QStringLiteral("\r\n"));
        // Set without Show, so there are no breaks to keep and both come out as the CR LF given
        // above.
        editor.setPlainText(QStringLiteral("a\nb\n"));
        QCOMPARE(kept.Text(), QStringLiteral("a\r\nb\r\n"));
        kept.Show(QStringLiteral("x\r\n<<<'A'\ny\nA;\r\n"));
        QCOMPARE(kept.Text(), QStringLiteral("x\r\n<<<'A'\ny\nA;\r\n"));
        editor.moveCursor(QTextCursor::End);
        // The shown text mixes LF and CR LF, so the new break takes the constructor's CR LF, while
        // the two LFs further up stay.
        editor.insertPlainText(QStringLiteral("z\n"));
        QCOMPARE(kept.Text(), QStringLiteral("x\r\n<<<'A'\ny\nA;\r\nz\r\n"));
    }

    // Once setPlainText has replaced the shown text, nothing of it, such as its U+2028, may turn
    // up in Text().
    void aTextTheEditorHoldsIsNotKept() {
        QPlainTextEdit editor;
        KeptText kept(editor, QStringLiteral("\n"));
        kept.Show(u"a\u2028b\n"_qs);
        QCOMPARE(kept.Text(), u"a\u2028b\n"_qs);
        editor.setPlainText(QStringLiteral("other"));
        QCOMPARE(kept.Text(), QStringLiteral("other"));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::KeptTextTest)
#include "kept_text_test.moc"
