#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "convert_process.h"
#include "fileio/file_messages.h"
#include "mainwindow/main_window.h"
#include "mainwindow/qt_translations.h"
#include "mainwindow/window_controls.h"
#include "page_folder.h"
#include "support/io_faults.h"

Q_DECLARE_METATYPE(std::optional<tarnwick::IoStep>)

namespace tarnwick {
namespace {

const QByteArray kPage = "<p>hi</p>\n";

// What the window's message box shows when the command fails in a child process that has the
// failure injected; "(no failure)" when the command went well.
QString WindowMessage(const std::optional<IoStep>& step, int errnum,
                      const std::function<FileResult<>()>& command) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return QStringLiteral("(no pipe)");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The report goes out through a standard descriptor, which no injected failure touches.
        ::dup2(pipe[1], STDOUT_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
        if (step && !InjectFailure(*step, errnum)) {
            ::_exit(3);
        }
        const FileResult<> done = command();
        const QByteArray shown =
            done ? QByteArray("(no failure)") : MessageAsShown(done.error().message).toUtf8();
        const bool written =
            ::write(STDOUT_FILENO, shown.constData(), shown.size()) == shown.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(pipe[1]);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, got);
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? QString::fromUtf8(shown)
               : QStringLiteral("(the child failed: %1)").arg(status);
}

}  // namespace

// A failure at each step of reading a page or writing a script reaches the user of either front
// end in the same words: tarnwick-convert prints what the window's message box shows.
class FailureShapeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
#if !defined(__x86_64__)
        QSKIP("failures are injected with an x86-64 seccomp filter");
#endif
    }

    void bothFrontEndsSayTheSame_data() {
        QTest::addColumn<std::optional<IoStep>>("step");
        QTest::addColumn<int>("errnum");
        QTest::addColumn<bool>("save");  // else import
        QTest::newRow("open: no such page") << std::optional<IoStep>() << ENOENT << false;
        QTest::newRow("read") << std::optional(IoStep::Read) << EIO << false;
        QTest::newRow("create") << std::optional(IoStep::Create) << EACCES << true;
        QTest::newRow("write") << std::optional(IoStep::Write) << ENOSPC << true;
        QTest::newRow("sync") << std::optional(IoStep::Sync) << EIO << true;
        QTest::newRow("rename") << std::optional(IoStep::Rename) << EIO << true;
    }
    void bothFrontEndsSayTheSame() {
        Compare();
    }

    // With the window's Chinese catalogue, as the program loads it: the same message, its
    // system's reason in Chinese.
    void bothFrontEndsMeanTheSame_data() {
        bothFrontEndsSayTheSame_data();
    }
    void bothFrontEndsMeanTheSame() {
        if (translators_.isEmpty()) {
            InstallChineseTranslations(*QCoreApplication::instance());
            translators_ = QCoreApplication::instance()->findChildren<QTranslator*>();
        }
        Compare();
    }

  private:
    // The system's reason as tarnwick-convert gives it, which no catalogue touches.
    QString EnglishReason(int errnum) const {
        for (QTranslator* translator : translators_) {
            QCoreApplication::removeTranslator(translator);
        }
        const QString english = SystemErrorText(errnum);
        for (QTranslator* translator : translators_) {
            QCoreApplication::installTranslator(translator);
        }
        return english;
    }

    void Compare() {
        QFETCH(std::optional<IoStep>, step);
        QFETCH(int, errnum);
        QFETCH(bool, save);
        PageFolder dir;
        const QString page = step ? dir.Write("page.html", kPage) : dir.filePath("missing.html");
        const QString out = dir.filePath("out.js");
        TForm1 window;

        QString shown;
        ConvertRun run;
        if (save) {
            run = RunConvert({"-o", out, page}, {.failure = InjectedFailure{*step, errnum}});
            Controls(window).Memo2->setPlainText(QString::fromUtf8(kPage));
            shown = WindowMessage(step, errnum, [&] { return window.Files().SaveFile(out); });
        } else {
            // The converter reads standard input, as its loader reads its libraries through
            // other descriptors; the window reads the file.
            run = step ? RunConvert({},
                                    {.input = kPage, .failure = InjectedFailure{*step, errnum, 0}})
                       : RunConvert({page});
            shown = WindowMessage(step, errnum, [&] { return window.Files().ImportFile(page); });
            shown.replace(page, step ? QStringLiteral("(standard input)") : page);
        }
        QCOMPARE(run.exitCode, 1);
        const QString reason = SystemErrorText(errnum);
        QString inEnglish = shown;
        if (!translators_.isEmpty()) {
            QVERIFY2(reason.contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
                     qPrintable(reason));
            inEnglish.replace(reason, EnglishReason(errnum));
        }
        QCOMPARE(QString::fromUtf8(run.err), inEnglish + u'\n');
        // One shape: what failed, the file in quotes, the system's reason, a full stop.
        static const QRegularExpression kShape(QStringLiteral(
            "^(Cannot open file|Cannot create file|Stream write error\\.) \"[^\"]+\"[.:] .+\\.$"));
        QVERIFY2(kShape.match(shown).hasMatch(), qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
    }

    QList<QTranslator*> translators_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::FailureShapeTest)
#include "failure_shape_test.moc"
