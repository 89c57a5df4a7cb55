/*
 * Drives the window the way a user does: source text goes into Memo1, an option button picks the
 * script kind, a click on FlatButton1 converts, and the result is read back from Memo2.
 * ChooseOption and Convert wrap those clicks for the tests. ScriptKind lives outside the window,
 * so a test that expects one fixed script sets it first, by button or directly.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <limits>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {

class ConvertTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again for each data row, so no text or
    // chosen option is carried over in the widgets. The clicks that follow need the window to be
    // on screen.
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void emptySourceGivesTheFormsFrameOnly_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("script");
        QTest::newRow("JavaScript")
            << 1 << "<script language=\"JavaScript\">\n<!--\n//-->\n</script>\n";
        QTest::newRow("Asp") << 2 << "<%\n%>\n";
        QTest::newRow("Php") << 3 << "<?php\n?>\n";
        QTest::newRow("Jsp") << 4 << "<%\n%>\n";
        // Perl has no frame lines, so an empty source gives an empty output and not even a line
        // break.
        QTest::newRow("Perl") << 5 << "";
        QTest::newRow("vb.net") << 6 << "<%\n%>\n";
    }
    void emptySourceGivesTheFormsFrameOnly() {
        QFETCH(int, option);
        QFETCH(QString, script);
        ChooseOption(option);
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), script);
    }

    // Statements follow the source's lines; a final line break adds no empty line.
    void eachSourceLineGivesOneStatement_data() {
        // In the expected texts \\n is a backslash and an n inside the script's own string, while
        // \n is the line break that ends the statement.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("statements");
        QTest::newRow("one line") << "a"
                                  << "echo \"a\\n\";\n";
        QTest::newRow("final break adds nothing") << "a\n"
                                                  << "echo \"a\\n\";\n";
        // Splitting "a\n\n" at its breaks gives "a", "" and "". Only the last empty piece is
        // dropped, so two statements remain.
        QTest::newRow("empty line before the final break") << "a\n\n"
                                                           << "echo \"a\\n\";\necho \"\\n\";\n";
        QTest::newRow("empty line inside") << "a\n\nb"
                                           << "echo \"a\\n\";\necho \"\\n\";\necho \"b\\n\";\n";
        // Unlike an empty source, which gives no statement, a single break stands for one empty
        // line that is ended.
        QTest::newRow("a lone break") << "\n"
                                      << "echo \"\\n\";\n";
        // CR LF counts as one break. Taken as two, it would put an empty statement after each
        // line.
        QTest::newRow("CR LF pasted") << "a\r\nb\r\n"
                                      << "echo \"a\\n\";\necho \"b\\n\";\n";
        QTest::newRow("quotes escaped") << "say \"hi\""
                                        << "echo \"say \\\"hi\\\"\\n\";\n";
        // QTextDocument's toPlainText turns U+00A0 into a blank and U+2028 into a line break,
        // which would change the text and split this line into two statements.
        QTest::newRow("no-break space and line separator kept")
            << QString::fromUtf8("a\u00a0b\u2028c")
            << QString::fromUtf8("echo \"a\u00a0b\u2028c\\n\";\n");
        QTest::newRow("Chinese") << "欢迎"
                                 << "echo \"欢迎\\n\";\n";
    }
    void eachSourceLineGivesOneStatement() {
        QFETCH(QString, source);
        QFETCH(QString, statements);
        ChooseOption(3);
        Controls(*window_).Memo1->setPlainText(source);
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), "<?php\n" + statements + "?>\n");
    }

    void aLineWiderThanTheEditorStaysOneStatement() {
        const QString line(3000, u'x');
        Controls(*window_).Memo1->setPlainText(line);
        // A plain text editor's document layout gives its height in lines, not pixels, so a height
        // above 1 proves that the single line has been wrapped on screen.
        QVERIFY(Controls(*window_).Memo1->document()->documentLayout()->documentSize().height() >
                1);
        ChooseOption(5);
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), "print \"" + line + "\\n\";\n");
    }

    void sourceStaysAsItWas() {
        const QString source = QString::fromUtf8("<p>\"x\"\u00a0</p>\n\n");
        Controls(*window_).Memo1->setPlainText(source);
        // The revision number moves with edits to the document, so comparing it also catches a
        // change that was made and then undone, which the text alone would not show.
        const int revision = Controls(*window_).Memo1->document()->revision();
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo1), source);
        QCOMPARE(Controls(*window_).Memo1->document()->revision(), revision);
    }

    void convertingTwiceGivesTheSameText() {
        Controls(*window_).Memo1->setPlainText("<b>\"1\"</b>\n<i>2</i>");
        Convert();
        const QString first = EditorText(*Controls(*window_).Memo2);
        // The hand edit must vanish: converting replaces the output and does not add to it.
        Controls(*window_).Memo2->appendPlainText("hand edit");
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), first);
    }

    void choosingAnOptionConvertsNothing() {
        Controls(*window_).Memo1->setPlainText("a");
        Convert();
        const QString javaScript = EditorText(*Controls(*window_).Memo2);
        // The output must stay as the first conversion left it while 2 to 6 are clicked in turn.
        // The loop ends with 6 chosen, so the next Convert writes the Response.Write form.
        for (int option = 2; option <= 6; ++option) {
            ChooseOption(option);
            QCOMPARE(EditorText(*Controls(*window_).Memo2), javaScript);
        }
        Convert();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), "<%\nResponse.Write (\"a\");\n%>\n");
    }

    // The options write only 1 to 6; any other number in ScriptKind still converts.
    void otherKindsConvertAsJavaScript() {
        Controls(*window_).Memo1->setPlainText("\"");
        for (int kind :
             {0, 7, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            // Set directly, because no button gives these numbers. The extreme values would expose
            // a kind used as an index or in arithmetic that overflows.
            ScriptKind = kind;
            Convert();
            QCOMPARE(EditorText(*Controls(*window_).Memo2),
                     "<script language=\"JavaScript\">\n<!--\ndocument.writeln(\"\\\"\");\n"
                     "//-->\n</script>\n");
        }
    }

    void fillsTheOutputAtOnceWithTheCaretAtItsEnd() {
        QStringList lines;
        for (int i = 0; i < 200; ++i) {
            lines << QString::number(i);
        }
        Controls(*window_).Memo1->setPlainText(lines.join('\n'));
        int changes = 0;
        QList<Qt::CursorShape> cursors;
        // The slot runs directly inside the change to Memo2, so it records the cursor at that very
        // moment and not after Convert has returned.
        connect(Controls(*window_).Memo2, &QPlainTextEdit::textChanged, this, [&] {
            ++changes;
            const QCursor* cursor = QApplication::overrideCursor();
            cursors << (cursor ? cursor->shape() : Qt::ArrowCursor);
        });
        Convert();
        QVERIFY2(changes <= 2, qPrintable(QString::number(changes)));  // emptied, then filled
        for (Qt::CursorShape shape : cursors) {
            QCOMPARE(shape, Qt::WaitCursor);
        }
        // Qt keeps override cursors on a stack and returns null when it is empty, so the wait
        // cursor was restored as often as it was set.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Four frame lines of the JavaScript form, 200 statements, and the empty block that
        // follows the final line break.
        QCOMPARE(Controls(*window_).Memo2->blockCount(), 4 + 200 + 1);
        QVERIFY(Controls(*window_).Memo2->textCursor().atEnd());
    }

  private:
    // Finds the button by object name, so the names FlatRadioButton1 to FlatRadioButton6 must stay
    // in step with the kinds 1 to 6. The click lands 6 pixels from the left edge, at half height,
    // and the check confirms that it reached the button.
    void ChooseOption(int option) {
        auto* button = window_->findChild<QRadioButton*>(QString("FlatRadioButton%1").arg(option));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QCOMPARE(ScriptKind, option);
    }
    // The click is delivered before mouseClick returns, which is why the tests can read Memo2
    // straight afterwards.
    void Convert() { QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton); }

    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::ConvertTest)
#include "convert_test.moc"
