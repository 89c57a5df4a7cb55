/*
 * Checks the box FlatCheckBox1 from the outside: its place, its tool tip, how it takes the focus,
 * how it paints its mark, and what ticking it does to the next conversion. Clicking the box
 * changes only its own state; the output follows when FlatButton1 is clicked. WrappedToolTip is
 * also tested alone over a range of widths, because its line breaks depend on the width and on the
 * font.
 */
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>
#include <algorithm>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/tool_tip.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

// Qt shows a tool tip in a top-level widget with this object name. A hidden one may linger, so
// visibility is checked too; null means that no tip is showing yet.
QWidget* ShownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

// The "精确转义" box: it chooses how Convert escapes and does nothing else.
class ExactCheckBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void sitsOnTheBottomRowOffWithAChineseTip() {
        FlatCheckBox* box = Controls(*window_).FlatCheckBox1;
        QCOMPARE(box->objectName(), QStringLiteral("FlatCheckBox1"));
        QCOMPARE(box->text(), QStringLiteral("精确转义"));
        QCOMPARE(box->mapTo(window_.get(), QPoint(0, 0)), QPoint(136, 478));
        // Both rectangles are mapped to the window's coordinates, so they can be compared whatever
        // the widgets' parents are.
        const QRect place(box->mapTo(window_.get(), QPoint(0, 0)), box->size());
        for (QWidget* neighbour : {static_cast<QWidget*>(Controls(*window_).FlatButton1),
                                   static_cast<QWidget*>(Controls(*window_).FlatButton5)}) {
            const QRect other(neighbour->mapTo(window_.get(), QPoint(0, 0)), neighbour->size());
            QVERIFY(!place.intersects(other));
        }
        QVERIFY(!box->isChecked());
        // Set once the window has painted; wrapped, nothing lost, and the shown tip no wider than
        // the window.
        QTRY_VERIFY(box->toolTip().contains(QStringLiteral("转义")));
        QVERIFY(box->toolTip().count(u'\n') > 0);
        // With the line breaks taken out, the tip must still end with its last sentence, which
        // shows that wrapping did not cut it short.
        QVERIFY(QString(box->toolTip())
                    .remove(u'\n')
                    .endsWith(QStringLiteral("不勾选时只转义双引号。")));
        QToolTip::showText(box->mapToGlobal(QPoint(4, 4)), box->toolTip(), box);
        QWidget* tip = nullptr;
        // The assignment is part of the condition, so each retry looks again and tip holds the
        // widget found by the last try.
        QTRY_VERIFY((tip = ShownToolTip()) != nullptr);
        QVERIFY2(tip->width() <= window_->width(), qPrintable(QString::number(tip->width())));
        // Hidden here so that the tip does not stay on screen into the tests that follow.
        QToolTip::hideText();
    }

    // Lines break at blanks and between Chinese characters, never inside markup or a word,
    // whatever the width; nothing but the blanks at the breaks goes.
    void aTipWrapsBetweenWords_data() {
        QTest::addColumn<int>("width");
        // Steps of 9 from 60 reach 420 exactly, which gives 41 widths and so moves the breaks
        // through many places in the text.
        for (int width = 60; width <= 420; width += 9) {
            QTest::addRow("%d px", width) << width;
        }
    }
    void aTipWrapsBetweenWords() {
        QFETCH(int, width);
        const QString text = QStringLiteral(
            "勾选后转义每一行中的反斜杠、引号、$、@、</script>、%> 等，"
            "and keeps <p class=\"x\"> together。");
        const QStringList lines = WrappedToolTip(text, width).split(u'\n');
        // Each of these pieces must lie whole on exactly one line. A count of 0 means that a break
        // fell inside it, for instance between "</script>" and the "、" that has to stay with it.
        for (const char* whole : {"</script>、", "%>", "<p", "class=\"x\">", "together。"}) {
            const auto holding = std::count_if(
                lines.begin(), lines.end(),
                [whole](const QString& l) { return l.contains(QString::fromUtf8(whole)); });
            QVERIFY2(holding == 1, qPrintable(lines.join(" | ")));
        }
        // Blanks at the breaks may go, so both sides are compared without blanks. Any other
        // character lost, doubled or moved would show.
        QCOMPARE(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        const QFontMetrics metrics(QToolTip::font());
        for (const QString& line : lines) {
            // A line may be wider than asked only if it has no blank, as when a single unbreakable
            // piece does not fit into 60 pixels. A wide line with a blank could have been broken
            // there.
            QVERIFY2(metrics.horizontalAdvance(line) <= width || !line.contains(u' '),
                     qPrintable(line));
        }
    }

    void takesTheFocusOnlyByAClickLikeTheButtons() {
        FlatCheckBox* box = Controls(*window_).FlatCheckBox1;
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
        Controls(*window_).Memo1->setFocus();
        // Each Tab goes to whichever widget has the focus by then, so the loop follows the real
        // tab order and shows that the box is passed over.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != box);
        }
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        // Once a click has given the box the focus, Tab must still lead out of it, back to the
        // first editor.
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Controls(*window_).Memo1));
    }

    void aClickAnywhereOnItTicksItAndConvertsNothing() {
        FlatCheckBox* box = Controls(*window_).FlatCheckBox1;
        Controls(*window_).Memo1->setPlainText(QStringLiteral("$x"));
        const QString before = EditorText(*Controls(*window_).Memo2);
        // The click lands two pixels from the right edge, far from the mark, so the whole width
        // has to respond.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
        QVERIFY(box->isChecked());
        QCOMPARE(EditorText(*Controls(*window_).Memo2), before);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
        QVERIFY(!box->isChecked());
    }

    void showsABlackSquareWhenTicked() {
        FlatCheckBox* box = Controls(*window_).FlatCheckBox1;
        QStyleOptionButton option;
        // The style needs the box's size and state to work out where the mark lies; the pixel at
        // its centre is then read before and after ticking.
        option.initFrom(box);
        const QPoint mark =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        QCOMPARE(box->grab().toImage().pixelColor(mark), QColor(Qt::white));
        box->setChecked(true);
        QCOMPARE(box->grab().toImage().pixelColor(mark), QColor(Qt::black));
    }

    void convertEscapesAsTheBoxSays_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("statement");
        // The source line is $x "q" \n, with a real backslash and n. Unticked, only the quotes are
        // escaped; ticked, $ becomes \$ and the backslash is doubled. The last \n in each
        // statement is added by the conversion for the end of the line.
        QTest::newRow("php, table")
            << 3 << false << QStringLiteral("echo \"$x \\\"q\\\" \\n\\n\";");
        QTest::newRow("php, exact")
            << 3 << true << QStringLiteral("echo \"\\$x \\\"q\\\" \\\\n\\n\";");
        QTest::newRow("perl, exact")
            << 5 << true << QStringLiteral("print \"\\$x \\\"q\\\" \\\\n\\n\";");
    }
    void convertEscapesAsTheBoxSays() {
        QFETCH(int, kind);
        QFETCH(bool, exact);
        QFETCH(QString, statement);
        QTest::mouseClick(
            kind == 3 ? Controls(*window_).FlatRadioButton3 : Controls(*window_).FlatRadioButton5,
            Qt::LeftButton);
        // A new window starts with the box off, so one click is enough to tick it.
        if (exact) {
            QTest::mouseClick(Controls(*window_).FlatCheckBox1, Qt::LeftButton);
        }
        Controls(*window_).Memo1->setPlainText(QStringLiteral("$x \"q\" \\n\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        // A search within the output and not a full comparison, since the PHP form puts frame
        // lines around the statement and the Perl form has none.
        QVERIFY2(EditorText(*Controls(*window_).Memo2).contains(statement),
                 qPrintable(EditorText(*Controls(*window_).Memo2)));
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::ExactCheckBoxTest)
#include "exact_check_box_test.moc"
