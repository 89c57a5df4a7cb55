#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_style.h"
#include "mainwindow/shaping_when_needed.h"

namespace tarnwick {
namespace {

// One line of `text` as the editors draw it, in their font with or without shaping.
QImage Drawn(const QString& text, bool shaped) {
    QFont font = EditorFont();
    font.setStyleStrategy(shaped ? QFont::PreferDefault : QFont::PreferNoShaping);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QImage image(1600, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(2, 2));
    return image;
}

bool Unshaped(const QPlainTextEdit& editor) {
    return (editor.font().styleStrategy() & QFont::PreferNoShaping) != 0;
}

}  // namespace

class ShapingWhenNeededTest : public QObject {
    Q_OBJECT

  private slots:
    // The promise the editors rely on: what passes as needing no shaping looks the same without.
    void unshapedTextLooksTheSame_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral(
            "<p class=\"a\">Office fi ff AVAVA To WA &amp; {x:1}; echo '$who'; </p>\t~`|");
        QTest::newRow("Latin-1") << QStringLiteral("café naïve ¡señor! «×÷» ©®°±µ¶·¿ ÀÐÞßÿ");
        QTest::newRow("soft hyphen") << QStringLiteral("ab\u00adcd ef\u00adgh");
        QTest::newRow("punctuation") << QStringLiteral("“引号”—‘单’…‰※‹›");
        QTest::newRow("Chinese") << QStringLiteral(
            "中文，标点。！测试页面、《书名》〈〉【】〔〕㐀㑇");
        QTest::newRow("kana and bopomofo") << QStringLiteral("ひらがなカタカナーゞヽヾㄅㄆㄇ");
        QTest::newRow("Hangul") << QStringLiteral("한국어 텍스트");
        QTest::newRow("full and half width") << QStringLiteral("ＡＢＣ１２３（）｛｝ｱｲｳｴｵ￥￦");
    }
    void unshapedTextLooksTheSame() {
        QFETCH(QString, text);
        QVERIFY(!NeedsShaping(text));
        QCOMPARE(Drawn(text, false), Drawn(text, true));
    }

    // And the check sees the difference where there is one, so the comparison above means
    // something.
    void textThatNeedsShapingIsKnown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("looksDifferent");
        QTest::newRow("Arabic") << QStringLiteral("مرحبا بالعالم") << true;
        QTest::newRow("combining accent") << QStringLiteral("cafe\u0301 cafe\u0301") << true;
        QTest::newRow("Hebrew") << QStringLiteral("שלום") << false;
        QTest::newRow("Devanagari") << QStringLiteral("नमस्ते") << false;
        QTest::newRow("emoji") << QStringLiteral("😀") << false;
        QTest::newRow("variation selector") << QStringLiteral("\u845b\U000E0100") << false;
        QTest::newRow("zero-width joiner") << QStringLiteral("a\u200db") << false;
    }
    void textThatNeedsShapingIsKnown() {
        QFETCH(QString, text);
        QFETCH(bool, looksDifferent);
        QVERIFY(NeedsShaping(text));
        QVERIFY(NeedsShaping(QStringLiteral("<p>") + text + QStringLiteral("</p>")));
        if (looksDifferent) {
            QVERIFY(Drawn(text, false) != Drawn(text, true));
        }
    }

    // The editor shapes from the first character that needs it, typed, pasted or undone back,
    // until its whole text is replaced; its text and font otherwise stay as they are.
    void theEditorShapesOnlyWhenItsTextNeedsIt() {
        QPlainTextEdit editor;
        new ShapingWhenNeeded(editor);
        editor.setFont(EditorFont());
        const QFont font = EditorFont();
        editor.show();
        QVERIFY(Unshaped(editor));

        editor.setPlainText(QStringLiteral("<p>中文</p>"));
        QVERIFY(Unshaped(editor));
        editor.moveCursor(QTextCursor::End);
        QTest::keyClicks(&editor, QStringLiteral("ab"));
        QVERIFY(Unshaped(editor));

        editor.moveCursor(QTextCursor::Start);
        editor.insertPlainText(QStringLiteral("مرحبا"));
        QVERIFY(!Unshaped(editor));
        QCOMPARE(EditorText(editor), QStringLiteral("مرحبا<p>中文</p>ab"));
        QCOMPARE(editor.font().families(), font.families());
        QCOMPARE(editor.font().pixelSize(), font.pixelSize());

        // Undone, the Arabic is gone but shaping stays: cheaper than reading the text again.
        editor.undo();
        QCOMPARE(EditorText(editor), QStringLiteral("<p>中文</p>ab"));
        QVERIFY(!Unshaped(editor));
        editor.redo();
        QVERIFY(!Unshaped(editor));

        // A font set from outside, as the window does after its first paint, keeps the rule.
        editor.setFont(EditorFont());
        QVERIFY(!Unshaped(editor));

        ReplaceText(editor, QStringLiteral("<p>\n中文\n</p>"));
        QVERIFY(Unshaped(editor));
        editor.setFont(EditorFont());
        QVERIFY(Unshaped(editor));
        editor.undo();  // the Arabic back as the whole text
        QCOMPARE(EditorText(editor), QStringLiteral("مرحبا<p>中文</p>ab"));
        QVERIFY(!Unshaped(editor));

        // Text being composed by the input method shows before it is in the text.
        ReplaceText(editor, QStringLiteral("<p>"));
        QVERIFY(Unshaped(editor));
        QInputMethodEvent pinyin(QStringLiteral("zhong"), {});
        QApplication::sendEvent(&editor, &pinyin);
        QVERIFY(Unshaped(editor));
        QInputMethodEvent composing(QStringLiteral("e\u0301"), {});
        QApplication::sendEvent(&editor, &composing);
        QVERIFY(!Unshaped(editor));
        QCOMPARE(EditorText(editor), QStringLiteral("<p>"));

        // A text past 4 M characters is shaped without being read.
        const QString line = QString(63, u'x') + u'\n';
        ReplaceText(editor, line.repeated((4 << 20) / 64) + u'x');
        QVERIFY(!Unshaped(editor));
        ReplaceText(editor, line.repeated((4 << 20) / 64));
        QVERIFY(Unshaped(editor));

        ReplaceText(editor, QStringLiteral("a\u0301"));
        QVERIFY(!Unshaped(editor));
        editor.clear();
        QVERIFY(Unshaped(editor));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::ShapingWhenNeededTest)
#include "shaping_when_needed_test.moc"
