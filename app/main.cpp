#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "mainwindow/main_window.h"
#include "mainwindow/program_start.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarnwick [FILE]\n"
    "Opens the Tarnwick window, which turns a block of HTML into a script that writes it back\n"
    "line by line (JavaScript, Asp, Php, Jsp, Perl or vb.net), and such a script back into its\n"
    "page. On the command line, tarnwick-convert does the same.\n"
    "\n"
    "  FILE        a page to import into the upper editor at start\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n";

// Qt aborts with a long plugin message when it finds no display; say it plainly instead.
bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        return true;
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The options are read before the window's application exists, so that --help and --version
    // answer without a display. One page may be named, as a file manager's "Open with" passes it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({help, version});
    parser.addPositionalArgument(QStringLiteral("FILE"), QString());
    // Qt's own options (-platform, -style…) are unknown here; QApplication takes them out below.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("tarnwick " TARNWICK_VERSION "\n", stdout);
        return 0;
    }
    if (!HasDisplay()) {
        std::fputs(
            "tarnwick: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot "
            "open; convert on the command line instead: tarnwick-convert --form php page.html\n",
            stderr);
        return 1;
    }
    // A file size limit then fails the write with EFBIG, which Save reports and recovers from,
    // instead of killing the program half-way through writing a file over.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    // An unknown option is refused here, with exit status 1.
    parser.process(application);
    if (parser.positionalArguments().size() > 1) {
        std::fputs("tarnwick: one file at most\n", stderr);
        return 2;
    }
    const auto Form1 = tarnwick::OpenAtStart(application, parser.positionalArguments().value(0));
    return QApplication::exec();
}
