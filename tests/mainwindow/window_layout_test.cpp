#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/flat_style.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

// Tries the types in turn, because labels, buttons, group boxes and editors have no common
// accessor for their text. QAbstractButton covers push buttons and radio buttons alike. A control
// that matches none of these must be a QPlainTextEdit, as the last cast is dereferenced directly;
// another kind of control needs its own branch first.
QString TextOf(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    return EditorText(*qobject_cast<QPlainTextEdit*>(control));
}

// The window must be an ancestor of the control, as mapTo() requires. The offsets of all parents
// in between are added up, including how far a scroll area has moved its content.
QPoint ClientPosition(QWidget* control, QWidget* window) {
    return control->mapTo(window, QPoint(0, 0));
}

const QStringList kDesignedWindowFamilies{"MS Sans Serif", "DejaVu Sans", "Noto Sans CJK SC"};
const QStringList kDesignedTitleFamilies{"楷体_GB2312", "AR PL UKai CN"};

// The designed family where this machine has it, else the first listed one it has.
QString FirstInstalled(const QStringList& families) {
    for (const QString& family : families) {
        if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return families.front();
}

// The captions set in the window's font, the check box aside.
QList<QWidget*> WindowFontControls(const TForm1& window) {
    const WindowControls c = Controls(window);
    return {c.FlatGroupBox1,    c.FlatRadioButton1,
            c.FlatRadioButton2, c.FlatRadioButton3,
            c.FlatRadioButton4, c.FlatRadioButton5,
            c.FlatRadioButton6, c.FlatButton1,
            c.FlatButton2,      c.FlatButton3,
            c.FlatButton4,      c.FlatButton5,
            c.Label1,           c.Label3};
}

QImage Drawn(const QFont& font, const QString& text) {
    QImage image(320, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        // Positions and scroll bar visibility are only settled once the window is on screen.
        // Active focus is not needed for these checks.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("client");  // in window client-area pixels
        QTest::addColumn<QString>("text");
        // The name serves twice, as the row's tag and as the object name to look up.
        const auto row = [](const char* name, QRect client, const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(name) << client << text;
        };
        // The options lie inside the group box at (16, 237).
        row("Label2", {16, 6, 180, 19}, "Tarnwick");
        row("Label1", {16, 32, 108, 13}, "将代码粘贴到此处：");
        row("FlatButton2", {560, 21, 89, 25}, "从文件导入");
        row("Memo1", {16, 48, 633, 185}, "");
        row("FlatGroupBox1", {16, 237, 633, 33}, "转换为：");
        // The sums keep the offset within the group box apart from the box's own place: 16 + 79
        // and 237 + 12 put this option at (95, 249) in the window.
        row("FlatRadioButton1", {16 + 79, 237 + 12, 93, 17}, "JavaScript");
        row("FlatRadioButton2", {16 + 176, 237 + 12, 80, 17}, "Asp");
        row("FlatRadioButton3", {16 + 260, 237 + 12, 75, 17}, "Php");
        row("FlatRadioButton4", {16 + 339, 237 + 12, 71, 17}, "Jsp");
        row("FlatRadioButton5", {16 + 414, 237 + 12, 74, 17}, "Perl");
        row("FlatRadioButton6", {16 + 492, 237 + 12, 61, 17}, "vb.net");
        // Memo2 starts with a single line break, whereas Memo1 starts empty.
        row("Memo2", {16, 277, 633, 193}, "\n");
        row("FlatButton1", {16, 474, 105, 25}, "开始转换");
        row("FlatButton5", {384, 474, 81, 25}, "复制");
        row("FlatButton4", {472, 474, 81, 25}, "清除");
        row("FlatButton3", {560, 474, 89, 25}, "保存为文件");
        row("Label3", {529, 504, 119, 13}, "example.com  2026.12.15");
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, client);
        QFETCH(QString, text);
        auto* control = window_->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(QRect(ClientPosition(control, window_.get()), control->size()), client);
        QCOMPARE(TextOf(control), text);
        // True only if all the parents are shown as well; it does not tell whether the control is
        // scrolled out of view.
        QVERIFY(control->isVisible());
    }

    // Tests here look controls up by name, so each listed member must carry its own name and be
    // what findChild() returns for it. If another object with the same name were found first, the
    // second comparison would fail.
    void membersCarryTheirNames() {
        const std::pair<QObject*, const char*> members[] = {
            {Controls(*window_).FlatGroupBox1, "FlatGroupBox1"},
            {Controls(*window_).FlatRadioButton1, "FlatRadioButton1"},
            {Controls(*window_).FlatRadioButton6, "FlatRadioButton6"},
            {Controls(*window_).FlatButton1, "FlatButton1"},
            {Controls(*window_).FlatButton5, "FlatButton5"},
            {Controls(*window_).Label1, "Label1"},
            {Controls(*window_).Label2, "Label2"},
            {Controls(*window_).Label3, "Label3"},
            {Controls(*window_).Memo1, "Memo1"},
            {Controls(*window_).Memo2, "Memo2"},
        };
        for (const auto& [member, name] : members) {
            QCOMPARE(member->objectName(), QString::fromLatin1(name));
            QCOMPARE(window_->findChild<QObject*>(QString::fromLatin1(name)), member);
        }
    }

    void windowHasItsCaptionSizeAndPlace() {
        QCOMPARE(window_->windowTitle(),
                 QStringLiteral("Tarnwick____欢迎访问http://www.example.com"));
        // size() leaves out the window frame, but pos() is the corner of the frame, so the two
        // figures do not describe one rectangle.
        QCOMPARE(window_->size(), QSize(666, 517));
        QCOMPARE(window_->pos(), QPoint(234, 134));
        auto* area = window_->findChild<QScrollArea*>("ScrollArea");
        // The content has to fit exactly at the default size; a visible bar would also take space
        // from the other direction.
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    // Shrinking the window must neither move nor resize the controls inside the content, only
    // scroll them. Memo2 therefore keeps its geometry() while its position in the window rises
    // above 277.
    void smallerWindowScrollsTheWholeContent() {
        auto* area = window_->findChild<QScrollArea*>("ScrollArea");
        const QRect memo2 = Controls(*window_).Memo2->geometry();
        window_->resize(400, 300);
        // The resize takes effect through the event loop, so the bar is polled for.
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // Scrolls to the very end, so that the larger window below has an offset to undo.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(Controls(*window_).Memo2->geometry(), memo2);
        QVERIFY(ClientPosition(Controls(*window_).Memo2, window_.get()).y() < 277);

        window_->showMaximized();
        window_->resize(1200, 900);
        QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QCOMPARE(Controls(*window_).Memo2->geometry(), memo2);
        // With both bars gone the offset is back to zero, and the content sits at the top left of
        // the larger window instead of being centred or stretched.
        QCOMPARE(ClientPosition(Controls(*window_).Memo2, window_.get()), QPoint(16, 277));
    }

    void everyControlHasItsFontWithLinuxFallbacks() {
        const auto expect = [](QWidget* control, const QString& first, const QString& fallback,
                               int pixels) {
            const QFont font = control->font();
            QCOMPARE(font.families().value(0), first);
            QVERIFY2(font.families().contains(fallback), qPrintable(control->objectName()));
            QCOMPARE(font.pixelSize(), pixels);
            // The face actually used must be one the list names, not a random substitute.
            QVERIFY2(font.families().contains(QFontInfo(font).family()),
                     qPrintable(QFontInfo(font).family()));
        };
        expect(Controls(*window_).Label2, FirstInstalled(kDesignedTitleFamilies), "AR PL UKai CN",
               19);
        for (QWidget* memo : {Controls(*window_).Memo1, Controls(*window_).Memo2}) {
            QTRY_COMPARE(memo->font().pixelSize(), 13);  // once the window has painted
            expect(memo, "宋体", "AR PL UMing CN", 13);
        }
        for (QWidget* control : WindowFontControls(*window_)) {
            expect(control, FirstInstalled(kDesignedWindowFamilies), "Noto Sans CJK SC", 11);
        }
        // The credit fits its label without being cut.
        QVERIFY(QFontMetrics(Controls(*window_).Label3->font())
                    .horizontalAdvance(Controls(*window_).Label3->text()) <=
                Controls(*window_).Label3->width());
    }

    // Each caption looks as it does in the font of the designed families: the families this
    // machine lacks left out change nothing drawn.
    void captionsLookAsInTheDesignedFont() {
        const auto expect = [](QWidget* control, const QStringList& designed) {
            QFont font;
            font.setFamilies(designed);
            font.setPixelSize(control->font().pixelSize());
            font.setStretch(control->font().stretch());
            const QString text = TextOf(control);
            QVERIFY(!text.isEmpty());
            QVERIFY2(Drawn(control->font(), text) == Drawn(font, text),
                     qPrintable(control->objectName()));
        };
        expect(Controls(*window_).Label2, kDesignedTitleFamilies);
        QList<QWidget*> captions = WindowFontControls(*window_);
        captions << Controls(*window_).FlatCheckBox1;
        for (QWidget* control : captions) {
            expect(control, kDesignedWindowFamilies);
        }
    }

    void editorsAreSetUpAlike() {
        for (QPlainTextEdit* memo : {Controls(*window_).Memo1, Controls(*window_).Memo2}) {
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // Tab has to leave the editor rather than insert a tab character, or the keyboard
            // could not move on from it.
            QVERIFY(memo->tabChangesFocus());
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(memo->frameWidth(), 1);
            const QPalette colours = memo->palette();
            // A selection without the focus is drawn like plain text.
            QCOMPARE(colours.color(QPalette::Inactive, QPalette::Highlight),
                     colours.color(QPalette::Base));
            QCOMPARE(colours.color(QPalette::Inactive, QPalette::HighlightedText),
                     colours.color(QPalette::Text));
        }
        // The editors differ only in their background: Memo1 follows the application's palette,
        // while Memo2 is white whatever the palette says.
        QCOMPARE(Controls(*window_).Memo1->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(Controls(*window_).Memo2->palette().color(QPalette::Base), QColor(Qt::white));
    }

    void flatControlsAreDrawnWithBlackLines() {
        const QImage image = window_->grab().toImage();
        // The match is exact, so a blended edge pixel does not count as black. Widget coordinates
        // address the image directly, which presumes a device pixel ratio of 1.
        const auto black = [&](QPoint at) { return image.pixelColor(at) == QColor(Qt::black); };
        // Each button's frame at rest.
        for (QPushButton* button : {Controls(*window_).FlatButton1, Controls(*window_).FlatButton2,
                                    Controls(*window_).FlatButton3, Controls(*window_).FlatButton4,
                                    Controls(*window_).FlatButton5}) {
            const QRect r(ClientPosition(button, window_.get()), button->size());
            // QRect::bottomRight() is the last pixel inside the rectangle, so both corners lie on
            // the frame itself.
            QVERIFY2(black(r.topLeft()) && black(r.bottomRight()),
                     qPrintable(button->objectName()));
        }
        // The group box frame: left and bottom lines, and the top line broken by the caption.
        QVERIFY(black({16, 260}));
        // The box is 33 pixels high from y = 237, so its bottom line is at 237 + 32 = 269.
        QVERIFY(black({16 + 300, 237 + 32}));
        // The top line runs 6 pixels below the box's upper edge, at y = 243, level with the
        // caption that interrupts it.
        const int top = 237 + 6;
        QVERIFY(black({16 + 4, top}));
        QVERIFY(!black({16 + 9, top}));  // the gap before the caption
        QVERIFY(black({16 + 600, top}));
        // The outline of an option's circular mark, on its left side.
        const QPoint option = ClientPosition(Controls(*window_).FlatRadioButton2, window_.get());
        bool outline = false;
        // Row 8 is the middle of an option 17 pixels high. The outline may fall on any of the
        // first eight columns, so one black pixel is enough.
        for (int x = 0; x < 8; ++x) {
            outline = outline || black(option + QPoint(x, 8));
        }
        QVERIFY(outline);
    }

    // The credit's font is narrowed in steps of 5 until the text fits: the widest such stretch,
    // as trying every stretch from 100 down finds it.
    void fittedFontIsTheWidestStretchThatFits() {
        const QString text = QStringLiteral("example.com  2026.12.15");
        const QFont base = Controls(*window_).Label3->font();
        const auto advance = [&](int stretch) {
            QFont font = base;
            font.setStretch(stretch);
            return QFontMetrics(font).horizontalAdvance(text);
        };
        // Begins 2 pixels wider than the unnarrowed text, where 100 fits, and goes down to widths
        // that no stretch can meet.
        for (int width = advance(100) + 2; width > 0; width -= 3) {
            int expected = 100;
            // Tries 100, 95, 90 and so on: if 95 is too wide and 90 fits, the answer is 90. The
            // search ends at 55 even when the text is still too wide, so FittedFont() must stop
            // there too.
            while (expected > 55 && advance(expected) > width) {
                expected -= 5;
            }
            QCOMPARE(FittedFont(base, text, width).stretch(), expected);
        }
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::WindowLayoutTest)
#include "window_layout_test.moc"
