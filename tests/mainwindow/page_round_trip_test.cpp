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
#include "support/encoded_pages.h"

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

}  // namespace

// Import, the exact box, Convert and Save through the real window and real files; the saved
// script run by php and perl prints the page: the same pages tarnwick-convert --exact is tried
// on, a UTF-16 page printed as UTF-8, the encoding its script is saved in.
class PageRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void savedScriptPrintsThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("printed");
        for (const EncodedPage& page : PagesInEveryEncoding()) {
            const QByteArray bytes = QByteArray::fromStdString(page.page);
            const QByteArray printed = QByteArray::fromStdString(page.printed);
            QTest::addRow("%s php", page.name) << 3 << bytes << printed;
            QTest::addRow("%s perl", page.name) << 5 << bytes << printed;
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
