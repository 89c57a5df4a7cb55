#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "mainwindow/main_window.h"
#include "mainwindow/program_start.h"

namespace {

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
    // One page to import at start, as a file manager's "Open with" passes it.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a block of HTML into a script that writes it back."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A page to import into the upper editor."),
                                 QStringLiteral("[FILE]"));
    parser.process(application);
    if (parser.positionalArguments().size() > 1) {
        std::fputs("tarnwick: one file at most\n", stderr);
        return 2;
    }
    const auto Form1 = tarnwick::OpenAtStart(application, parser.positionalArguments().value(0));
    return QApplication::exec();
}
