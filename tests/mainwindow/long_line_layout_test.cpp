#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextLayout>
#include <QtTest>

#include "mainwindow/flat_style.h"
#include "mainwindow/long_line_layout.h"
#include "random_markup.h"

#include <vector>

namespace tarnwick {
namespace {

struct Row {
    int start;
    int length;
    qreal y;
    bool operator==(const Row&) const = default;
};

QFont Font(bool shaped) {
    QFont font = EditorFont();
    font.setStyleStrategy(shaped ? QFont::PreferDefault : QFont::PreferNoShaping);
    return font;
}

QTextOption Wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The line laid out whole, as QPlainTextEdit lays out a block.
struct WholeLine {
    WholeLine(const QString& text, const QFont& font, qreal width) : layout(text, font) {
        layout.setTextOption(Wrapping());
        layout.beginLayout();
        qreal y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (line.leading() < 0) {
                y += qCeil(line.leading());
            }
        }
        layout.endLayout();
    }
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            rows.push_back({line.textStart(), line.textLength(), line.y()});
        }
        return rows;
    }
    QTextLayout layout;
};

std::vector<Row> Rows(const LongLineLayout& layout) {
    std::vector<Row> rows;
    for (int i = 0; i < layout.RowCount(); ++i) {
        rows.push_back({layout.RowStart(i), layout.RowLength(i), layout.RowRect(i).y()});
    }
    return rows;
}

LongLineLayout::TextSource SourceOf(const QString& text) {
    return [&text](int from, int length) { return text.mid(from, length); };
}

// Markup-like words and spaces of varied lengths, the same on every run.
QString Markup(int length) {
    static const QStringList words = {QStringLiteral("<div"),
                                      QStringLiteral("class=\"a\">"),
                                      QStringLiteral("text"),
                                      QStringLiteral("&amp;"),
                                      QStringLiteral("</p>"),
                                      QStringLiteral("x"),
                                      QStringLiteral("href=\"/a/b/c/d.html?q=1\"")};
    return RandomMarkup(length, 7, words);
}

QString Repeated(QStringView unit, int length) {
    QString text;
    while (text.size() < length) {
        text += unit;
    }
    text.truncate(length);
    return text;
}

// Words between runs of spaces, some as long as a row. (A run wider than a row, across one of
// the places where Qt cuts a line into items every 4096 characters, can end a row there in the
// whole line and not in a piece.)
QString SpaceRuns(int length) {
    QRandomGenerator random(11);
    QString text;
    while (text.size() < length) {
        text += QStringLiteral("word");
        text += QString(int(random.bounded(1, 60)), u' ');
    }
    text.truncate(length);
    return text;
}

QImage Canvas(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

class LongLineLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // Laid out in pieces, the line has the rows Qt gives it laid out whole.
    void rowsAreTheWholeLinesRows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("shaped");
        QTest::newRow("markup") << Markup(70000) << qreal(617) << false;
        QTest::newRow("markup, shaped") << Markup(70000) << qreal(617) << true;
        QTest::newRow("markup, narrow") << Markup(30000) << qreal(61) << false;
        QTest::newRow("no break") << Repeated(u"abcdefghij0123456789", 40000) << qreal(617)
                                  << false;
        QTest::newRow("Chinese") << Repeated(u"中文页面，测试。《书名》ab 12", 40000) << qreal(617)
                                 << false;
        QTest::newRow("runs of spaces") << SpaceRuns(40000) << qreal(300) << false;
        QTest::newRow("shorter than a piece") << Markup(900) << qreal(617) << false;
        QTest::newRow("empty") << QString() << qreal(617) << false;
    }
    void rowsAreTheWholeLinesRows() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(bool, shaped);
        LongLineLayout layout(Font(shaped), Wrapping(), width);
        layout.SetText(int(text.size()), SourceOf(text));
        const WholeLine whole(text, Font(shaped), width);
        QCOMPARE(Rows(layout), whole.Rows());
        QCOMPARE(layout.Height(), whole.layout.boundingRect().height());
        if (text.size() > 3 * LongLineLayout::kPieceLength) {
            QVERIFY(layout.PieceCount() > 2);
        }
        for (int position = 0; position <= text.size(); position += 97) {
            const QTextLine line = whole.layout.lineForTextPosition(position);
            const QRectF cursor = layout.CursorRect(position);
            QCOMPARE(cursor.topLeft(), QPointF(line.cursorToX(position), line.y()));
            QCOMPARE(layout.RowOf(position), line.lineNumber());
        }
    }

    // Each change lays out again only what it touched, and leaves the rows a fresh layout of the
    // new text has: at a piece's start and end, across pieces, and down to nothing and back.
    void changesKeepTheRowsAFreshLayoutHas() {
        QString text = Markup(60000);
        const qreal width = 617;
        LongLineLayout layout(Font(false), Wrapping(), width);
        layout.SetText(int(text.size()), SourceOf(text));
        QVERIFY(layout.PieceCount() >= 6);
        struct Edit {
            const char* name;
            int from;
            int removed;
            QString added;
            int mostPieces;
        };
        const int first = layout.PieceStart(1);
        const int second = layout.PieceStart(2);
        const int fourth = layout.PieceStart(4);
        const std::vector<Edit> edits = {
            {"typed at a piece's start", first, 0, QStringLiteral("a"), 3},
            {"typed just before it", first - 1, 0, QStringLiteral("b"), 2},
            {"deleted at a piece's start", second, 1, QString(), 2},
            {"deleted before it (Backspace)", second - 1, 1, QString(), 2},
            {"a space that splits a word", second + 300, 0, QStringLiteral(" "), 2},
            {"deleted across pieces", first + 10, fourth - first, QString(), 3},
            {"a long paste", 5000, 0, Markup(25000), 6},
            {"typed at the end", -1, 0, QStringLiteral("z"), 2},
            {"typed at the start", 0, 0, QStringLiteral("<"), 2},
            {"all but a little deleted", 10, -1, QString(), 2},
            {"all deleted", 0, -1, QString(), 1},
            {"typed into nothing", 0, 0, QStringLiteral("q"), 1},
            {"a page pasted", 1, 0, Markup(40000), 8},
        };
        for (const Edit& edit : edits) {
            const int from = edit.from < 0 ? int(text.size()) : edit.from;
            const int removed = edit.removed < 0 ? int(text.size()) - from : edit.removed;
            text.replace(from, removed, edit.added);
            const int laid = layout.Change(from, removed, int(edit.added.size()), int(text.size()),
                                           SourceOf(text));
            const WholeLine whole(text, Font(false), width);
            QVERIFY2(Rows(layout) == whole.Rows(), edit.name);
            QVERIFY2(laid <= edit.mostPieces, edit.name);
            LongLineLayout fresh(Font(false), Wrapping(), width);
            fresh.SetText(int(text.size()), SourceOf(text));
            QCOMPARE(layout.Height(), fresh.Height());
        }
    }

    // Where the rows never meet the old ones again (here each row is cut anywhere after as many
    // characters), a change lays out a few pieces, and the rest as they are asked for: what is
    // drawn, hit or measured there, and later changes there, are as in a fresh layout.
    void rowsThatNeverMeetAreLaidOutWhenAskedFor() {
        QString text = Repeated(u"abcdefghij0123456789", 200000);
        const qreal width = 617;
        LongLineLayout layout(Font(false), Wrapping(), width);
        layout.SetText(int(text.size()), SourceOf(text));
        const int pieces = layout.PieceCount();
        text.remove(0, 1);
        QVERIFY(layout.Change(0, 1, 0, int(text.size()), SourceOf(text)) <=
                LongLineLayout::kEagerPieces);
        QVERIFY(!layout.Settled());
        {
            const WholeLine whole(text, Font(false), width);
            const int middle = int(text.size()) / 2;
            const QTextLine line = whole.layout.lineForTextPosition(middle);
            QCOMPARE(layout.CursorRect(middle).topLeft(),
                     QPointF(line.cursorToX(middle), line.y()));
            QVERIFY(!layout.Settled());
        }
        // A change in the part not laid out yet, and one before it.
        text.insert(150000, QStringLiteral("xyz"));
        layout.Change(150000, 0, 3, int(text.size()), SourceOf(text));
        text.remove(5000, 2);
        layout.Change(5000, 2, 0, int(text.size()), SourceOf(text));
        const WholeLine whole(text, Font(false), width);
        const int end = int(text.size());
        QCOMPARE(layout.CursorRect(end).topLeft(),
                 QPointF(whole.layout.lineForTextPosition(end).cursorToX(end),
                         whole.layout.lineAt(whole.layout.lineCount() - 1).y()));
        QVERIFY(layout.Settled());
        QVERIFY(Rows(layout) == whole.Rows());
        QCOMPARE(layout.Height(), whole.layout.boundingRect().height());
        QVERIFY(std::abs(layout.PieceCount() - pieces) <= 2);
    }

    // A row or position counted before the pieces after a change were laid out again may be past
    // the rows they turn out to have: asked for, it gives the last row, as a view scrolled there
    // by the old count needs.
    void rowsCountedBeforeSettlingStayInRange() {
        const QFont font = Font(false);
        QString text = Repeated(u"abcdefghij0123456789", 600000);
        LongLineLayout layout(font, Wrapping(), 617);
        layout.SetText(int(text.size()), SourceOf(text));
        text.remove(0, 200003);
        layout.Change(0, 200003, 0, int(text.size()), SourceOf(text));
        QVERIFY(!layout.Settled());
        const int counted = layout.RowCount();
        const QRectF rect = layout.RowRect(counted - 1);
        const int start = layout.RowStart(counted - 1);
        const int length = layout.RowLength(counted - 1);
        QVERIFY(layout.Settled());
        const int last = layout.RowCount() - 1;
        QVERIFY(last < counted - 1);
        QCOMPARE(rect, layout.RowRect(last));
        QCOMPARE(start, layout.RowStart(last));
        QCOMPARE(length, layout.RowLength(last));
        QCOMPARE(layout.RowRect(-1), layout.RowRect(0));
        QCOMPARE(layout.RowOf(int(text.size()) + 5), last);
        QCOMPARE(layout.CursorRect(int(text.size()) + 5), layout.CursorRect(int(text.size())));
        QCOMPARE(layout.CursorRect(-3), layout.CursorRect(0));
    }

    // Typing at one place for long does not grow one piece without bound.
    void typingAtOnePlaceKeepsPiecesShort() {
        QString text = Markup(40000);
        LongLineLayout layout(Font(false), Wrapping(), 617);
        layout.SetText(int(text.size()), SourceOf(text));
        const int at = layout.PieceStart(2) + 100;
        for (int i = 0; i < 3 * LongLineLayout::kPieceLength; i += 8) {
            text.insert(at + i, QStringLiteral("typed a "));
            layout.Change(at + i, 0, 8, int(text.size()), SourceOf(text));
        }
        for (int piece = 0; piece + 1 < layout.PieceCount(); ++piece) {
            QVERIFY(layout.PieceStart(piece + 1) - layout.PieceStart(piece) <=
                    2 * LongLineLayout::kPieceLength + LongLineLayout::kLookahead);
        }
        QVERIFY(Rows(layout) == WholeLine(text, Font(false), 617).Rows());
    }

    // A click finds the position whose caret it is drawn at, in every row and at a piece's start.
    void aClickFindsThePositionOfItsCaret() {
        const QString text = Markup(30000);
        LongLineLayout layout(Font(false), Wrapping(), 617);
        layout.SetText(int(text.size()), SourceOf(text));
        std::vector<int> positions = {0, int(text.size())};
        for (int piece = 1; piece < layout.PieceCount(); ++piece) {
            positions.push_back(layout.PieceStart(piece));
            positions.push_back(layout.PieceStart(piece) + 3);
        }
        for (int position = 1; position < text.size(); position += 211) {
            positions.push_back(position);
        }
        for (int position : positions) {
            const QRectF caret = layout.CursorRect(position);
            const int found = layout.PositionAt(QPointF(caret.x(), caret.center().y()));
            QCOMPARE(found, position);
        }
        QCOMPARE(layout.PositionAt(QPointF(5, -3)), 0);
        QCOMPARE(layout.PositionAt(QPointF(5, layout.Height() + 3)), int(text.size()));
    }

    // The caret moves by characters and words as in the whole line, at pieces' starts and ends
    // too, over combining marks, emoji and Chinese.
    void theCaretMovesAsInTheWholeLine_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << Markup(40000);
        QTest::newRow("marks, emoji and Chinese")
            << Repeated(u"cafe\u0301 \U0001F44D\U0001F3FD 中文，页面 a\u0300\u0301b ", 40000);
    }
    void theCaretMovesAsInTheWholeLine() {
        QFETCH(QString, text);
        LongLineLayout layout(Font(true), Wrapping(), 617);
        layout.SetText(int(text.size()), SourceOf(text));
        const WholeLine whole(text, Font(true), 617);
        std::vector<int> positions = {0, 1, int(text.size()) - 1, int(text.size())};
        for (int piece = 1; piece < layout.PieceCount(); ++piece) {
            for (int offset = -3; offset <= 3; ++offset) {
                positions.push_back(layout.PieceStart(piece) + offset);
            }
        }
        for (int position = 5; position < text.size(); position += 331) {
            positions.push_back(position);
        }
        for (int position : positions) {
            for (const QTextLayout::CursorMode mode :
                 {QTextLayout::SkipCharacters, QTextLayout::SkipWords}) {
                QCOMPARE(layout.NextCursorPosition(position, mode),
                         whole.layout.nextCursorPosition(position, mode));
                QCOMPARE(layout.PreviousCursorPosition(position, mode),
                         whole.layout.previousCursorPosition(position, mode));
            }
        }
    }

    // Drawn in pieces, the rows around a piece's start look as the whole line draws them: text,
    // the selection (from before, to, and from the piece's start) and the caret.
    void drawsAsTheWholeLineDoes_data() {
        QTest::addColumn<int>("selectionFrom");
        QTest::addColumn<int>("selectionTo");
        QTest::addColumn<int>("cursor");
        // Offsets from the start of the second piece.
        QTest::newRow("no selection, caret at the start") << 0 << 0 << 0;
        QTest::newRow("selected across the start") << -700 << 450 << 450;
        QTest::newRow("selected up to the start") << -300 << 0 << 0;
        QTest::newRow("selected from the start") << 0 << 200 << 200;
        QTest::newRow("caret just before") << 0 << 0 << -1;
    }
    void drawsAsTheWholeLineDoes() {
        QFETCH(int, selectionFrom);
        QFETCH(int, selectionTo);
        QFETCH(int, cursor);
        const QString text = Markup(30000);
        const qreal width = 617;
        LongLineLayout layout(Font(false), Wrapping(), width);
        layout.SetText(int(text.size()), SourceOf(text));
        const int start = layout.PieceStart(1);
        QTextCharFormat selected;
        selected.setBackground(Qt::darkBlue);
        selected.setForeground(Qt::white);
        QList<QTextLayout::FormatRange> selections;
        if (selectionFrom != selectionTo) {
            selections.push_back({start + selectionFrom, selectionTo - selectionFrom, selected});
        }
        const QSize size(640, 480);
        const QPointF origin(4, 240 - layout.CursorRect(start).y());
        const QRectF clip(QPointF(0, 0), size);

        QImage pieces = Canvas(size);
        {
            QPainter painter(&pieces);
            painter.setPen(Qt::black);
            layout.Draw(painter, origin, clip, selections, start + cursor);
        }
        QImage whole = Canvas(size);
        {
            const WholeLine line(text, Font(false), width);
            QPainter painter(&whole);
            painter.setPen(Qt::black);
            line.layout.draw(&painter, origin, selections, clip);
            line.layout.drawCursor(&painter, origin, start + cursor);
        }
        QCOMPARE(pieces, whole);
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::LongLineLayoutTest)
#include "long_line_layout_test.moc"
