#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include "mainwindow/file_commands.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"

namespace tarnwick {
namespace {

// Chooses the path given last without showing a dialog.
class ChosenFile final : public FileDialogSource {
  public:
    void Give(const QString& path) { path_ = path; }
    std::optional<QString> ChooseFile(Purpose, QWidget&, const QString&) override { return path_; }

  private:
    QString path_;
};

QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar unit : text) {
        const char high = static_cast<char>(unit.unicode() >> 8);
        const char low = static_cast<char>(unit.unicode() & 0xff);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// Every byte but zero, sixteen to a line; CR and LF only ever as the line break.
QByteArray AllSingleBytes() {
    QByteArray page;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\n' && byte != '\r') {
            page += static_cast<char>(byte);
        }
        if (byte % 16 == 15) {
            page += '\n';
        }
    }
    return page + "\n";
}

}  // namespace

// Import, the exact box, Convert and Save through the real window and real files; the saved
// script run by php and perl prints the page. Pages use LF line ends and end in one, so the
// printed bytes are the page's own (a UTF-16 page's as UTF-8, the encoding its script is saved in).
class PageRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void savedScriptPrintsThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("printed");
        const QByteArray text(
            "<p class=\"x\">say \"hi\" $y @x \\n \\\\</p>\n\xE4\xB8\xAD\xE6\x96\x87"
            " \xF0\x9F\x98\x80 caf\xC3\xA9\n\n");
        // 乗 is 0x81 0x5C and 丂 is 0x81 0x40: a trail byte that is a backslash or an at sign.
        const QByteArray gbk(
            "\x81\x5C\"a\" \x81\x5Cn \x81\x40@x \x81\x40$y \x81\x5C\n"
            "\"\x81\x5C\" {$y} @{[ 1 ]} \xD6\xD0\xCE\xC4\n");
        const QByteArray separators(
            "a\xE2\x80\xA8"
            "b\xE2\x80\xA9"
            "c \xC2\x85 d\xEF\xB7\x90\n");
        const struct {
            const char* name;
            QByteArray page;
            QByteArray printed;
        } pages[] = {
            {"utf8", text, text},
            {"utf8-bom", "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + text},
            {"utf16le", Utf16(QString::fromUtf8(text), false), text},
            {"utf16be", Utf16(QString::fromUtf8(text), true), text},
            {"gbk", gbk, gbk},
            {"windows-1252", AllSingleBytes(), AllSingleBytes()},
            {"separators", separators, separators},
        };
        for (const auto& page : pages) {
            QTest::addRow("%s php", page.name) << 3 << page.page << page.printed;
            QTest::addRow("%s perl", page.name) << 5 << page.page << page.printed;
        }
    }
    void savedScriptPrintsThePage() {
        QFETCH(int, kind);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, printed);
        const QString program = kind == 3 ? QStringLiteral("php") : QStringLiteral("perl");
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            QSKIP("the interpreter is not installed on this machine");
        }
        QTemporaryDir dir;
        QFile pageFile(dir.filePath(QStringLiteral("page.html")));
        QVERIFY(pageFile.open(QIODevice::WriteOnly));
        QCOMPARE(pageFile.write(page), page.size());
        pageFile.close();

        ChosenFile dialogs;
        TForm1 window(SystemInputMethods(), dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        dialogs.Give(pageFile.fileName());
        QTest::mouseClick(window.FlatButton2, Qt::LeftButton);
        QTest::mouseClick(kind == 3 ? window.FlatRadioButton3 : window.FlatRadioButton5,
                          Qt::LeftButton);
        QTest::mouseClick(window.FlatCheckBox1, Qt::LeftButton);
        QVERIFY(window.FlatCheckBox1->isChecked());
        QTest::mouseClick(window.FlatButton1, Qt::LeftButton);
        const QString script = dir.filePath(QStringLiteral("page.script"));
        dialogs.Give(script);
        QTest::mouseClick(window.FlatButton3, Qt::LeftButton);
        QVERIFY(QFile::exists(script));

        QProcess run;
        run.start(program,
                  kind == 3 ? QStringList{QStringLiteral("-n"), script} : QStringList{script});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.readAllStandardOutput(), printed);
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::PageRoundTripTest)
#include "page_round_trip_test.moc"
