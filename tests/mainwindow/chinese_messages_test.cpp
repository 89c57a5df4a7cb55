/*
 * Checks that messages appear in Chinese once the program's translators are loaded, and that their
 * fixed English openings survive. Each data row holds a function that builds a message, not the
 * finished text, so the same row can be evaluated with the translators in place and again with
 * them removed. Catalogue does that switching and is the state the tests share; initTestCase fills
 * it before any row runs. A last test drives a real window through a save question and two refused
 * reversals.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <functional>

#include "fileio/file_messages.h"
#include "fileio/whole_io.h"
#include "mainwindow/main_window.h"
#include "mainwindow/qt_translations.h"
#include "mainwindow/window_controls.h"

// QtTest stores column values by meta type, so a function can be a column only once its type is
// declared. The macro specialises a Qt template and therefore stands outside the namespace.
Q_DECLARE_METATYPE(std::function<QString()>)

namespace tarnwick {
namespace {

bool HasChinese(const QString& text) {
    // One Han character anywhere is enough. Full-width punctuation such as "，" does not belong to
    // the Han script, so it does not count by itself. The pattern is static and compiled once.
    static const QRegularExpression kHan(QStringLiteral("\\p{Han}"));
    return kHan.match(text).hasMatch();
}

// The translators the program installs at its start, taken off and put back, so that a message
// can be had in both languages.
class Catalogue {
  public:
    // Call this before English(): with an empty list nothing would be removed, and the "English"
    // text would come out translated.
    void Load() {
        InstallChineseTranslations(*QCoreApplication::instance());
        // Collects the translators that are children of the application object; one with another
        // parent would stay active while English() runs.
        translators_ = QCoreApplication::instance()->findChildren<QTranslator*>();
    }
    QString English(const std::function<QString()>& message) const {
        for (QTranslator* translator : translators_) {
            QCoreApplication::removeTranslator(translator);
        }
        // The message has to be built between the two loops, since Qt looks a translation up at
        // the moment the text is made.
        const QString english = message();
        for (QTranslator* translator : translators_) {
            // Qt asks the translator installed last first, so the order of this list decides which
            // one wins where two know the same text.
            QCoreApplication::installTranslator(translator);
        }
        return english;
    }

  private:
    // Borrowed pointers: the application is the parent and deletes them.
    QList<QTranslator*> translators_;
};

ReverseError Refusal(RefusalKind kind) {
    // A sample error with an excerpt marked as cut. The rows differ in kind alone, except those
    // further down that empty the excerpt and set atScriptEnd, which is left at its default here.
    return {.kind = kind, .line = 7, .column = 3, .offset = 0, .excerpt = "x", .cut = true};
}

}  // namespace

// With the catalogue the program loads at its start, every message the window can show is in
// Chinese; the words the original design fixes stay as they are, and only what follows them (the
// system's reason among it) is translated.
class ChineseMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs this once, ahead of the data functions and tests, so both languages are
    // available to each row.
    void initTestCase() { catalogue_.Load(); }

    void everyMessageIsChinese_data() {
        using Message = std::function<QString()>;
        QTest::addColumn<Message>("message");
        QTest::addColumn<QString>("fixedWords");  // the start that stays English
        // The Chinese file name is part of the input, not of a translation, so the test strips it
        // before it looks for Chinese in the English text.
        const QString path = QStringLiteral("/tmp/页面.html");
        // A row without fixed words gets an empty string, which every message starts with, so the
        // check on the opening passes for it.
        const auto row = [](const char* name, Message message, const char* fixed = "") {
            QTest::newRow(name) << message << QString::fromUtf8(fixed);
        };
        // The path is captured by copy because the data function has returned, and its locals are
        // gone, by the time the row's message is built.
        row(
            "cannot open", [=] { return CannotOpenFileMessage(path, ENOENT); },
            "Cannot open file \"");
        row(
            "cannot create", [=] { return CannotCreateFileMessage(path, EISDIR); },
            "Cannot create file \"");
        row(
            "cannot create, read-only file", [=] { return ReadOnlyFileMessage(path, EACCES); },
            "Cannot create file \"");
        row(
            "disk full", [=] { return StreamWriteErrorMessage(path, ENOSPC); },
            "Stream write error. \"");
        row(
            "quota", [=] { return StreamWriteErrorMessage(path, EDQUOT); },
            "Stream write error. \"");
        row(
            "old content restored", [=] { return OldContentRestoredMessage(path, EIO); },
            "Stream write error. \"");
        // Takes two system errors, where the rows above pass one.
        row(
            "file may be damaged", [=] { return FileMayBeDamagedMessage(path, EIO, EROFS); },
            "Stream write error. \"");
        row(
            "old content not kept", [=] { return CannotKeepOldContentMessage(path, ENOSPC); },
            "Cannot create file \"");
        row(
            "link not followed", [=] { return RefusedLinkMessage(path, path); },
            "Cannot create file \"");
        // kChangedWhileRead goes in where the first row passes ENOENT, so this reason travels
        // through the same parameter as a system error.
        row(
            "changed while read", [=] { return CannotOpenFileMessage(path, kChangedWhileRead); },
            "Cannot open file \"");
        row("zero byte", [=] { return NotTextFileMessage(path); });
        row("zero character", [=] { return ZeroCharacterMessage(path); });
        row("not UTF-16", [=] { return NotUtf16TextMessage(path); });
        row("not in the chosen encoding", [=] { return NotTextInCharsetMessage(path, "GB18030"); });
        row("script not in the page's encoding",
            [] { return ScriptNotInCharsetMessage("GB18030"); });
        row("page not in the encoding", [] { return PageNotInCharsetMessage("UTF-8"); });
        row("script not in the encoding it declares",
            [] { return ScriptNotInDeclaredCharsetMessage("UTF-8", "Windows-1252"); });
        row("broken character", [] { return BrokenCharacterMessage(); });
        // 0x4E2D is the code point of 中. The character is quoted in the question in either
        // language, which is why the test strips it from the English text too.
        row("save in UTF-8?", [] { return SaveInUtf8Question(3, "中", 0x4E2D, "Windows-1252"); });
        row("no template form", [] { return NoTemplateFormMessage(FormNumbered(5)); });
        row("reverse: not a literal",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::NotLiteral), "x"); });
        row("reverse: comment not closed",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::UnclosedComment), "x"); });
        row("reverse: string not closed",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::UnterminatedString), "x"); });
        row("reverse: no such character",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::NoSuchCharacter), "x"); });
        row("reverse: bad escape",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::BadEscape), "x"); });
        row("reverse: too long",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::TooLong), "x"); });
        row("reverse: not modelled",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::NotModelled), "x"); });
        row("reverse: not modelled in the browser",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::NotModelledInBrowser), "x"); });
        row("reverse: encoding unnamed",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::EncodingUnnamed), "x"); });
        row("reverse: markup in a program",
            [] { return ReverseRefusalMessage(Refusal(RefusalKind::MarkupInProgram), "x"); });
        // Where nothing stands at the place, the message says what ends there.
        for (const bool scriptEnd : {true, false}) {
            for (const RefusalKind kind : {RefusalKind::NotLiteral, RefusalKind::WouldNotRun}) {
                // The kind's number and the ending both go into the name, so the two loops give
                // four rows that can be told apart in a report.
                const QByteArray name = QByteArray("reverse: ") +
                                        (scriptEnd ? "the script" : "a line") + " ends, kind " +
                                        QByteArray::number(static_cast<int>(kind));
                // Copies kind and scriptEnd, as both loop variables are gone when the message is
                // built.
                row(name.constData(), [=] {
                    ReverseError error = Refusal(kind);
                    // An empty excerpt stands for a place with no text left, and then nothing can
                    // have been cut either.
                    error.excerpt.clear();
                    error.cut = false;
                    error.atScriptEnd = scriptEnd;
                    return ReverseRefusalMessage(error, QString());
                });
            }
        }
    }
    void everyMessageIsChinese() {
        QFETCH(std::function<QString()>, message);
        QFETCH(QString, fixedWords);
        const QString chinese = message();
        // Not const, because remove() below edits the string in place. The Chinese text is a
        // separate string and keeps its file name.
        QString english = catalogue_.English(message);
        QVERIFY2(HasChinese(chinese), qPrintable(chinese));
        QVERIFY2(!HasChinese(english.remove(QStringLiteral("页面")).remove(u'中')),
                 qPrintable(english));
        QVERIFY2(chinese.startsWith(fixedWords), qPrintable(chinese));
    }

    // The one message the original design words whole keeps them.
    void capacityKeepsItsWords() {
        QCOMPARE(TextExceedsCapacityMessage(), "Text exceeds memo capacity");
    }

    // Through the window: the question Save asks, in its box, and a reverse's refusal.
    void theWindowAsksAndRefusesInChinese() {
        TForm1 window;
        window.show();
        QTemporaryDir dir;
        // Windows-1252 has no code for 中, so saving this output cannot go ahead without a
        // question.
        window.Files().ShowOutput(QStringLiteral("中\n"), Charset::Windows1252);
        QString question;
        QString no;
        // Queued before SaveFile because the modal box blocks that call and runs its own event
        // loop, where this timer then fires. Set up afterwards, it would never be reached and the
        // test would hang on the open box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            question = box->text();
            // Both texts are copied before the click, which closes the box.
            no = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        // Answering No must still leave SaveFile with a successful result.
        QVERIFY(window.Files().SaveFile(dir.filePath("out.js")));
        QVERIFY2(HasChinese(question) && question.contains(u"UTF-8"), qPrintable(question));
        QVERIFY2(HasChinese(no), qPrintable(no));

        // The script prints a variable whose value it never sets, so no page can be derived from
        // it; the refusal has to name $who.
        Controls(window).Memo1->setPlainText(QStringLiteral("<?php\necho $who;\n?>\n"));
        const FileResult<> refused = window.MenuItem1Click();
        // A failed QVERIFY leaves the test, so error() is read only when there is a refusal.
        QVERIFY(!refused);
        QVERIFY2(HasChinese(refused.error().message) &&
                     refused.error().message.contains(QStringLiteral("$who")),
                 qPrintable(refused.error().message));

        // What a browser script does otherwise is the browser's doing, not a server's.
        Controls(window).Memo1->setPlainText(
            QStringLiteral("var top = \"b\";\ndocument.write(top);"));
        // In a browser a global "top" is the window's own read-only property, so the assignment
        // has no effect and document.write(top) does not write "b".
        const FileResult<> browser = window.MenuItem1Click();
        QVERIFY(!browser);
        QVERIFY2(
            browser.error().message.startsWith(QStringLiteral("第 1 行，第 5 列：top = \"b\"; ")) &&
                browser.error().message.contains(QStringLiteral("在浏览器中另有含义")) &&
                !browser.error().message.contains(QStringLiteral("服务器")),
            qPrintable(browser.error().message));
    }

  private:
    Catalogue catalogue_;
};

}  // namespace tarnwick

// Creates the application object before the test object runs, which Load() and the window depend
// on. The moc file is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tarnwick::ChineseMessagesTest)
#include "chinese_messages_test.moc"
