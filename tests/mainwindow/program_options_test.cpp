/*
 * Each row starts the built program as a child process and checks its exit code and what it writes
 * to standard output and standard error. The child gets this process's environment without its
 * display settings, and a row that wants a display gets Qt's offscreen platform instead. The
 * results therefore do not depend on whether the machine running the test has a screen.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

namespace tarnwick {

// The window program's own options, run as a shell runs it.
class ProgramOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void theProgramAnswersItsOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // how standard output starts
        QTest::addColumn<QString>("err");  // how standard error starts
        const QString usage = QStringLiteral("Usage: tarnwick [FILE]\n");
        // Neither needs a display.
        QTest::newRow("--version") << QStringList{"--version"} << false << 0
                                   << QStringLiteral("tarnwick " TARNWICK_VERSION "\n") << "";
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << "";
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << "";
        QTest::newRow("--help before a file")
            << QStringList{"--help", "page.html"} << false << 0 << usage << "";
        // One letter longer than a real option, so it also shows that a longer word is not taken
        // for --version.
        QTest::newRow("an unknown option") << QStringList{"--versions"} << true << 1 << ""
                                           << "tarnwick: Unknown option 'versions'.";
        QTest::newRow("two files") << QStringList{"a.html", "b.html"} << true << 2 << ""
                                   << "tarnwick: one file at most";
        QTest::newRow("no display") << QStringList{} << false << 1 << ""
                                    << "tarnwick: no display";
    }
    void theProgramAnswersItsOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: an inherited offscreen value would give the "no display" row a
        // platform to start on.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (display) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
        // Ends the wait if the program opens its window and stays running; it also fails if the
        // program could not be started.
        QVERIFY(program.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
        // Comes first because the exit code means something only after a normal exit, not after a
        // crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        // An empty expectation is strict here: nothing may be printed.
        QVERIFY2(out.isEmpty() ? said.isEmpty() : said.startsWith(out), qPrintable(said));
        // An empty expectation is contained in any text, so those rows accept whatever standard
        // error holds.
        QVERIFY2(complained.contains(err), qPrintable(complained));
        // value(0) gives an empty string for the row without arguments, where at(0) would be out
        // of range.
        if (arguments.value(0) == QStringLiteral("--help")) {
            QVERIFY2(said.contains(QStringLiteral("--version")), qPrintable(said));
        }
    }
};

}  // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::ProgramOptionsTest)
#include "program_options_test.moc"
