// The window against the least Qt itself needs, offscreen:
// - Convert of a 10 MB page against one QPlainTextEdit::setPlainText of the same script text into
//   the same output editor;
// - start-up, from launching the program to its first painted window, against a bare QWidget.
// Peak memory is reported as max_rss_mb (this process) and child_max_rss_mb (start-up children).
// - memory over 30 Converts of a 20 MB page in alternating forms, in a child of its own, against
//   one Convert's peak (target 3x), and after clearing both editors against a fresh window with
//   the page (target 1.5x).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/html_page.h"
#include "conversion/script_conversion.h"
#include "mainwindow/main_window.h"
#include "mainwindow/program_start.h"
#include "mainwindow/window_controls.h"

extern char** environ;

namespace tarnwick {
namespace {

double MaxRssMb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const char* selfPath = nullptr;

// The start-up runs come first: a spawned child's peak memory starts from its parent's at the
// spawn, which is small before the 10 MB page is loaded.

void RunStartup(benchmark::State& state, const char* kind) {
    double maxRssMb = 0;
    for (auto _ : state) {
        std::string mode = std::string("--startup-child=") + kind;
        char* argv[] = {const_cast<char*>(selfPath), mode.data(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, selfPath, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        maxRssMb = std::max(maxRssMb, static_cast<double>(usage.ru_maxrss) / 1024.0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
    state.counters["child_max_rss_mb"] = maxRssMb;
}

void BM_StartupWindow(benchmark::State& state) {
    RunStartup(state, "window");
}
BENCHMARK(BM_StartupWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_StartupBareQtWindow(benchmark::State& state) {
    RunStartup(state, "bare");
}
BENCHMARK(BM_StartupBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// A bare window that shows Chinese text pays for the font set-up as the real one does.
void BM_StartupQtWindowWithChineseLabel(benchmark::State& state) {
    RunStartup(state, "label");
}
BENCHMARK(BM_StartupQtWindowWithChineseLabel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

struct ConvertFixture {
    ConvertFixture() {
        const std::string page = HtmlLikePage(10 << 20);
        Controls(window).Memo1->setPlainText(
            QString::fromUtf8(page.data(), qsizetype(page.size())));
        lines = Controls(window).Memo1->blockCount();
        const std::string script = ConvertText(ScriptForms().front(), page, "\n");
        output = QString::fromUtf8(script.data(), qsizetype(script.size()));
        window.show();
        QApplication::processEvents();
    }
    TForm1 window;
    QString output;
    int lines = 0;
};

ConvertFixture& Shared() {
    static ConvertFixture fixture;
    return fixture;
}

// Each run starts from an empty output editor.
template <class Fill>
void RunFill(benchmark::State& state, Fill fill) {
    ConvertFixture& fixture = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Controls(fixture.window).Memo2->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        fill(fixture);
        QApplication::processEvents();  // the repaint belongs to the cost
    }
    state.counters["source_lines"] = fixture.lines;
    state.counters["max_rss_mb"] = MaxRssMb(RUSAGE_SELF);
}

void BM_Convert(benchmark::State& state) {
    RunFill(state, [](ConvertFixture& fixture) { Controls(fixture.window).FlatButton1->click(); });
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_BareSetPlainText(benchmark::State& state) {
    RunFill(state, [](ConvertFixture& fixture) {
        Controls(fixture.window).Memo2->setPlainText(fixture.output);
    });
}
BENCHMARK(BM_BareSetPlainText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Typing into the source editor: one key press and the repaint it causes, with the cursor in the
// middle of a 2 MB page that is either one line (minified) or ordinary lines.
struct TypingFixture {
    explicit TypingFixture(bool oneLine) {
        std::string page = HtmlLikePage(2 << 20);
        if (oneLine) {
            std::erase(page, '\r');
            std::replace(page.begin(), page.end(), '\n', ' ');
        }
        Controls(window).Memo1->setPlainText(
            QString::fromUtf8(page.data(), qsizetype(page.size())));
        window.show();
        Controls(window).Memo1->setFocus();
        QTextCursor middle = Controls(window).Memo1->textCursor();
        middle.setPosition(Controls(window).Memo1->document()->characterCount() / 2);
        Controls(window).Memo1->setTextCursor(middle);
        QApplication::processEvents();
    }
    TForm1 window;
};

void RunTyping(benchmark::State& state, TypingFixture& fixture) {
    QWidget* editor = Controls(fixture.window).Memo1;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
        QApplication::processEvents();  // the repaint belongs to the cost
    }
}

void BM_KeystrokeOneLinePage(benchmark::State& state) {
    static TypingFixture fixture(true);
    RunTyping(state, fixture);
}
BENCHMARK(BM_KeystrokeOneLinePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_KeystrokeManyLinePage(benchmark::State& state) {
    static TypingFixture fixture(false);
    RunTyping(state, fixture);
}
BENCHMARK(BM_KeystrokeManyLinePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The process's resident memory now (VmRSS) or at its peak (VmHWM), in MB.
double StatusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
        }
    }
    return 0;
}

// From here on VmHWM counts from the present size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

int MemoryChild(int argc, char** argv) {
    KeepLargeBlocksInHeap();
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    {
        const std::string page = HtmlLikePage(20 << 20);
        std::ofstream(path.toStdString(), std::ios::binary) << page;
    }
    TForm1 window;
    window.show();
    Settle();
    if (!window.Files().ImportFile(path)) {
        return 1;
    }
    Settle();
    const double fresh = StatusMb("VmRSS:");
    const auto convert = [&](int kind) {
        const auto& controls = Controls(window);
        QAbstractButton* options[] = {controls.FlatRadioButton1, controls.FlatRadioButton2,
                                      controls.FlatRadioButton3, controls.FlatRadioButton4,
                                      controls.FlatRadioButton5, controls.FlatRadioButton6};
        options[(kind - 1) % 6]->click();
        controls.FlatButton1->click();
        Settle();
    };
    ResetPeak();
    convert(1);
    const double onePeak = StatusMb("VmHWM:");
    ResetPeak();
    constexpr int kConverts = 30;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kConverts; ++i) {
        convert(i % 2 == 0 ? 3 : 1);
    }
    const double secondsEach = static_cast<double>(timer.elapsed()) / 1000.0 / kConverts;
    const double manyPeak = StatusMb("VmHWM:");
    const double afterMany = StatusMb("VmRSS:");
    // Both editors emptied as a user would: all of the page selected and deleted, then Clear.
    QPlainTextEdit* source = Controls(window).Memo1;
    source->setFocus();
    source->selectAll();
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(source, &remove);
    Controls(window).FlatButton4->click();
    Settle();
    const double cleared = StatusMb("VmRSS:");
    std::printf(
        "memory, 20 MB page: fresh window with the page %.0f MB; one Convert's peak %.0f MB\n"
        "memory: peak over %d Converts %.0f MB = %.2fx one Convert's (target <= 3x: %s); "
        "%.0f MB after them, %.2f s each\n"
        "memory: both editors cleared %.0f MB = %.2fx the fresh window (target <= 1.5x: %s)\n",
        fresh, onePeak, kConverts, manyPeak, manyPeak / onePeak,
        manyPeak <= 3 * onePeak ? "met" : "MISSED", afterMany, secondsEach, cleared,
        cleared / fresh, cleared <= 1.5 * fresh ? "met" : "MISSED");
    std::fflush(stdout);
    return 0;
}

void BM_MemoryOver30Converts(benchmark::State& state) {
    for (auto _ : state) {
        char mode[] = "--memory-child";
        char* argv[] = {const_cast<char*>(selfPath), mode, nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, selfPath, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child");
            return;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
}
BENCHMARK(BM_MemoryOver30Converts)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Ends the process as soon as the window has painted once: the first paint event of any of its
// widgets comes within the window's first repaint, and an event posted then at high priority is
// handled once that repaint ends, before what the program itself left for after it.
class FirstPaint : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        } else if (event->type() == QEvent::User) {
            std::_Exit(0);
        }
        return false;
    }
};

int StartupChild(int argc, char** argv, const char* kind) {
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    std::unique_ptr<TForm1> form;
    if (std::strcmp(kind, "window") == 0) {
        form = OpenAtStart(application, QString());
    } else {
        auto* window = new QWidget;
        window->setWindowTitle("Tarnwick");
        window->resize(666, 517);
        if (std::strcmp(kind, "label") == 0) {
            new QLabel(QStringLiteral("Tarnwick____欢迎访问"), window);
        }
        window->show();
    }
    return QApplication::exec();
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    constexpr std::string_view kChild = "--startup-child=";
    if (argc > 1 && std::string_view(argv[1]).starts_with(kChild)) {
        return tarnwick::StartupChild(1, argv, argv[1] + kChild.size());
    }
    if (argc > 1 && std::string_view(argv[1]) == "--memory-child") {
        return tarnwick::MemoryChild(1, argv);
    }
    tarnwick::selfPath = argv[0];
    tarnwick::KeepLargeBlocksInHeap();  // as the program does at start
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
