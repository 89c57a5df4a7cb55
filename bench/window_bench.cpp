// The window against the least Qt itself needs, offscreen:
// - Convert of a 10 MB page against one QPlainTextEdit::setPlainText of the same script text into
//   the same output editor;
// - start-up, from launching the program to its first painted window, against a bare QWidget;
// - typing in a 2 MB page: single key presses (insert and delete, at the start, middle and end of
//   a one-line page) and a 20-character burst, each until repainted, printed at the end against
//   their targets (50 ms a key, 1 s a burst), beside a bare QPlainTextEdit's key press, and a key
//   press in a 512 KB line, as long as the longest in many minified pages; and the same single
//   keys with the one-line page laid out in pieces of its own, not through the editor, and as
//   an editor's document laid out so, without the editor's repaint, and Qt's own handling of
//   a key over that document with its repaint left out;
// - memory over 30 Converts of a 20 MB page in alternating forms, in a child of its own, against
//   one Convert's peak (target 3x), and after clearing both editors against a fresh window with
//   the page (target 1.5x), whose undo must then still bring both texts back.
// Peak memory is reported as max_rss_mb (this process) and child_max_rss_mb (start-up children).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/html_page.h"
#include "bench/window_fixtures.h"
#include "conversion/script_conversion.h"
#include "mainwindow/flat_style.h"
#include "mainwindow/long_line_document_layout.h"
#include "mainwindow/long_line_layout.h"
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
    static ConvertFixture& fixture = WindowFixtures::Make<ConvertFixture>();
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

// Typing into the source editor: key presses and the repaint each causes, in a 2 MB page that is
// either one line (minified, as many real pages are) or ordinary lines. Each case builds its own
// window and drops it before the next, while the QApplication lives.
enum class PageShape { OneLine, ManyLines };
enum class Where { Start, Middle, End };

struct TypingFixture {
    TypingFixture(PageShape shape, Where where, std::size_t bytes = 2 << 20) {
        std::string page = HtmlLikePage(bytes);
        if (shape == PageShape::OneLine) {
            std::erase(page, '\r');
            std::replace(page.begin(), page.end(), '\n', ' ');
        }
        QPlainTextEdit& editor = *Controls(window).Memo1;
        editor.setPlainText(QString::fromUtf8(page.data(), qsizetype(page.size())));
        window.show();
        editor.setFocus();
        const int end = editor.document()->characterCount() - 1;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(where == Where::Start ? 0 : where == Where::Middle ? end / 2 : end);
        editor.setTextCursor(cursor);
        // The editors take their font after the first paint, which lays the page out again.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
        }
    }
    TForm1 window;
};

// One key press and release, then the events they leave, the repaint among them.
void PressKey(QWidget& editor, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &press);
    QApplication::sendEvent(&editor, &release);
    QApplication::processEvents();
}

// A deletion removes a character of the page: Delete at its start, Backspace elsewhere.
struct Keystroke {
    Qt::Key key;
    QString text;
};
Keystroke Inserting() {
    return {Qt::Key_A, QStringLiteral("a")};
}
Keystroke Deleting(Where where) {
    return where == Where::Start ? Keystroke{Qt::Key_Delete, QString()}
                                 : Keystroke{Qt::Key_Backspace, QString()};
}

// The slowest run of each case, printed against its target once all have run.
struct Figure {
    std::string name;
    double ms;
    double targetMs;
};
std::vector<Figure>& Figures() {
    static std::vector<Figure> figures;
    return figures;
}
void Record(const std::string& name, double ms, double targetMs) {
    for (Figure& figure : Figures()) {
        if (figure.name == name) {
            figure.ms = std::max(figure.ms, ms);
            return;
        }
    }
    Figures().push_back({name, ms, targetMs});
}

constexpr double kKeystrokeTargetMs = 50;
constexpr double kBurstTargetMs = 1000;
constexpr int kBurstLength = 20;

double Milliseconds(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void RunKeystrokes(benchmark::State& state, PageShape shape, Where where, bool insert,
                   const std::string& name, std::size_t bytes = 2 << 20) {
    TypingFixture fixture(shape, where, bytes);
    QWidget& editor = *Controls(fixture.window).Memo1;
    const Keystroke keystroke = insert ? Inserting() : Deleting(where);
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        PressKey(editor, keystroke.key, keystroke.text);
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record(name, slowest, kKeystrokeTargetMs);
}

// Twenty characters typed in the middle of the page at a typist's pace, until the last shows: the
// first key comes alone, and the other nineteen arrive while the editor is busy with it, so they
// wait in the event queue together, as a window system delivers them.
void BM_BurstOneLinePage(benchmark::State& state) {
    TypingFixture fixture(PageShape::OneLine, Where::Middle);
    QPlainTextEdit& editor = *Controls(fixture.window).Memo1;
    double slowest = 0;
    for (auto _ : state) {
        const int expected = editor.document()->characterCount() + kBurstLength;
        const auto started = std::chrono::steady_clock::now();
        PressKey(editor, Qt::Key_A, QStringLiteral("a"));
        for (int i = 1; i < kBurstLength; ++i) {
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QCoreApplication::postEvent(
                    &editor, new QKeyEvent(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            }
        }
        while (editor.document()->characterCount() < expected) {
            QApplication::processEvents();
        }
        QApplication::processEvents();  // the repaint
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record("20-character burst, one-line page, middle", slowest, kBurstTargetMs);
}
BENCHMARK(BM_BurstOneLinePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Each case makes its window once: a fixed number of key presses, not a time to fill.
#define TARNWICK_KEYSTROKE_CASE(Shape, Place, insert, name)                   \
    void BM_Keystroke_##Shape##_##Place##_##insert(benchmark::State& state) { \
        RunKeystrokes(state, PageShape::Shape, Where::Place, insert, name);   \
    }                                                                         \
    BENCHMARK(BM_Keystroke_##Shape##_##Place##_##insert)                      \
        ->Unit(benchmark::kMillisecond)                                       \
        ->UseManualTime()                                                     \
        ->Iterations(10);
TARNWICK_KEYSTROKE_CASE(OneLine, Start, true, "insert, one-line page, start")
TARNWICK_KEYSTROKE_CASE(OneLine, Middle, true, "insert, one-line page, middle")
TARNWICK_KEYSTROKE_CASE(OneLine, End, true, "insert, one-line page, end")
TARNWICK_KEYSTROKE_CASE(OneLine, Start, false, "delete, one-line page, start")
TARNWICK_KEYSTROKE_CASE(OneLine, Middle, false, "delete, one-line page, middle")
TARNWICK_KEYSTROKE_CASE(OneLine, End, false, "delete, one-line page, end")
TARNWICK_KEYSTROKE_CASE(ManyLines, Middle, true, "insert, many-line page, middle")
#undef TARNWICK_KEYSTROKE_CASE

// The keys the editors answer themselves in a long line besides typing, in the middle of the page.
void RunMovingKey(benchmark::State& state, Qt::Key key, Qt::KeyboardModifiers modifiers,
                  const std::string& name) {
    TypingFixture fixture(PageShape::OneLine, Where::Middle);
    QWidget& editor = *Controls(fixture.window).Memo1;
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
        QApplication::processEvents();
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record(name, slowest, kKeystrokeTargetMs);
}
#define TARNWICK_MOVING_CASE(Name, key, modifiers, name)      \
    void BM_KeystrokeMoving_##Name(benchmark::State& state) { \
        RunMovingKey(state, key, modifiers, name);            \
    }                                                         \
    BENCHMARK(BM_KeystrokeMoving_##Name)                      \
        ->Unit(benchmark::kMillisecond)                       \
        ->UseManualTime()                                     \
        ->Iterations(10);
TARNWICK_MOVING_CASE(Delete, Qt::Key_Delete, Qt::NoModifier, "Delete, one-line page, middle")
TARNWICK_MOVING_CASE(Left, Qt::Key_Left, Qt::NoModifier, "Left, one-line page, middle")
TARNWICK_MOVING_CASE(WordRight, Qt::Key_Right, Qt::ControlModifier,
                     "Ctrl+Right, one-line page, middle")
TARNWICK_MOVING_CASE(ShiftDown, Qt::Key_Down, Qt::ShiftModifier,
                     "Shift+Down, one-line page, middle")
TARNWICK_MOVING_CASE(PageDown, Qt::Key_PageDown, Qt::NoModifier, "PageDown, one-line page, middle")
TARNWICK_MOVING_CASE(End, Qt::Key_End, Qt::NoModifier, "End, one-line page, middle")
#undef TARNWICK_MOVING_CASE

void BM_Keystroke_HalfMegabyteLine_Middle_true(benchmark::State& state) {
    RunKeystrokes(state, PageShape::OneLine, Where::Middle, true,
                  "insert, 512 KB one-line page, middle", 512 << 10);
}
BENCHMARK(BM_Keystroke_HalfMegabyteLine_Middle_true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The same key press in a bare editor with the window's font, wrap and size: the part of the cost
// that is Qt's own relayout of the whole line.
void BM_KeystrokeBareEditorOneLinePage(benchmark::State& state) {
    std::string page = HtmlLikePage(2 << 20);
    std::erase(page, '\r');
    std::replace(page.begin(), page.end(), '\n', ' ');
    QPlainTextEdit editor;
    editor.resize(633, 185);
    editor.setFont(EditorFont());
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.setPlainText(QString::fromUtf8(page.data(), qsizetype(page.size())));
    editor.show();
    editor.setFocus();
    QTextCursor middle = editor.textCursor();
    middle.setPosition(editor.document()->characterCount() / 2);
    editor.setTextCursor(middle);
    QApplication::processEvents();
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        PressKey(editor, Qt::Key_A, QStringLiteral("a"));
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record("insert, bare QPlainTextEdit one-line, middle", slowest, kKeystrokeTargetMs);
}
BENCHMARK(BM_KeystrokeBareEditorOneLinePage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The same keys in a 2 MB one-line page laid out in pieces (mainwindow/long_line_layout.*), the
// layout alone, as the editors use it: the change laid out again and the visible rows around the
// caret drawn, with the window editor's font, wrap width and viewport. The text is a QString here.
void RunPiecedKeystrokes(benchmark::State& state, Where where, bool insert,
                         const std::string& name) {
    std::string page = HtmlLikePage(2 << 20);
    std::erase(page, '\r');
    std::replace(page.begin(), page.end(), '\n', ' ');
    QString text = QString::fromUtf8(page.data(), qsizetype(page.size()));
    QPlainTextEdit editor;
    editor.resize(633, 185);
    QFont font = EditorFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor.setFont(font);
    editor.show();
    QApplication::processEvents();
    QWidget& viewport = *editor.viewport();
    const qreal margin = editor.document()->documentMargin();
    QTextOption option = editor.document()->defaultTextOption();
    LongLineLayout layout(font, option, viewport.width() - 2 * margin, &viewport);
    const LongLineLayout::TextSource source = [&text](int from, int length) {
        return text.mid(from, length);
    };
    const auto laidOutWhole = std::chrono::steady_clock::now();
    layout.SetText(int(text.size()), source);
    state.counters["whole_layout_ms"] =
        Milliseconds(std::chrono::steady_clock::now() - laidOutWhole);
    int cursor = where == Where::Start    ? 0
                 : where == Where::Middle ? int(text.size()) / 2
                                          : int(text.size());
    QImage canvas(viewport.size(), QImage::Format_RGB32);
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        int from = cursor;
        int removed = 0;
        if (insert) {
            text.insert(cursor++, u'a');
        } else {
            from = where == Where::Start ? cursor : --cursor;
            removed = 1;
            text.remove(from, 1);
        }
        layout.Change(from, removed, insert ? 1 : 0, int(text.size()), source);
        const QRectF caret = layout.CursorRect(cursor);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        const QPointF origin(margin, canvas.height() / 2 - caret.y());
        layout.Draw(painter, origin, QRectF(canvas.rect()), {}, cursor);
        painter.end();
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record(name, slowest, kKeystrokeTargetMs);
}

#define TARNWICK_PIECED_CASE(Place, insert, name)                         \
    void BM_PiecedKeystroke_##Place##_##insert(benchmark::State& state) { \
        RunPiecedKeystrokes(state, Where::Place, insert, name);           \
    }                                                                     \
    BENCHMARK(BM_PiecedKeystroke_##Place##_##insert)                      \
        ->Unit(benchmark::kMillisecond)                                   \
        ->UseManualTime()                                                 \
        ->Iterations(10);
TARNWICK_PIECED_CASE(Start, true, "pieced layout alone: insert, start")
TARNWICK_PIECED_CASE(Middle, true, "pieced layout alone: insert, middle")
TARNWICK_PIECED_CASE(End, true, "pieced layout alone: insert, end")
TARNWICK_PIECED_CASE(Start, false, "pieced layout alone: delete, start")
TARNWICK_PIECED_CASE(Middle, false, "pieced layout alone: delete, middle")
TARNWICK_PIECED_CASE(End, false, "pieced layout alone: delete, end")
#undef TARNWICK_PIECED_CASE

// The same page in an editor's document whose layout lays long lines out in pieces
// (mainwindow/long_line_document_layout.*): one key's change to the document and its layout,
// without the editor's repaint and Qt's key handling, which the editors replace in long lines.
void RunPiecedDocumentKeystrokes(benchmark::State& state, bool insert, const std::string& name) {
    std::string page = HtmlLikePage(2 << 20);
    std::erase(page, '\r');
    std::replace(page.begin(), page.end(), '\n', ' ');
    QPlainTextEdit editor;
    QTextDocument& document = *editor.document();
    document.setDocumentLayout(new LongLineDocumentLayout(&document));
    QFont font = EditorFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor.setFont(font);
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.resize(633, 185);
    editor.show();
    QApplication::processEvents();
    editor.setPlainText(QString::fromUtf8(page.data(), qsizetype(page.size())));
    QTextCursor cursor(&document);
    const int middle = document.characterCount() / 2;
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // In an edit block the cursor does not ask the line's own layout for its x.
        cursor.beginEditBlock();
        cursor.setPosition(middle);
        if (insert) {
            cursor.insertText(QStringLiteral("a"));
        } else {
            cursor.deletePreviousChar();
        }
        cursor.endEditBlock();
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record(name, slowest, kKeystrokeTargetMs);
}
void BM_PiecedDocumentInsert(benchmark::State& state) {
    RunPiecedDocumentKeystrokes(state, true, "pieced document alone: insert, middle");
}
void BM_PiecedDocumentDelete(benchmark::State& state) {
    RunPiecedDocumentKeystrokes(state, false, "pieced document alone: delete, middle");
}
BENCHMARK(BM_PiecedDocumentInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PiecedDocumentDelete)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Qt's own handling of a key over that document, with the editor's repaint left out, as an
// editor that paints the pieces itself would: what of Qt's work per key in a 2 MB line remains.
// (Qt's repaint draws the caret through the line's own layout, which costs 40 ms a paint.)
class UnpaintedEditor : public QPlainTextEdit {
  protected:
    void paintEvent(QPaintEvent*) override {}
};

void RunQtKeysOverPieces(benchmark::State& state, Qt::Key key, const QString& text,
                         const std::string& name) {
    std::string page = HtmlLikePage(2 << 20);
    std::erase(page, '\r');
    std::replace(page.begin(), page.end(), '\n', ' ');
    UnpaintedEditor editor;
    QTextDocument& document = *editor.document();
    document.setDocumentLayout(new LongLineDocumentLayout(&document));
    QFont font = EditorFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor.setFont(font);
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.resize(633, 185);
    editor.show();
    editor.setPlainText(QString::fromUtf8(page.data(), qsizetype(page.size())));
    QTextCursor middle = editor.textCursor();
    middle.setPosition(document.characterCount() / 2);
    editor.setTextCursor(middle);
    editor.setFocus();
    QApplication::processEvents();
    double slowest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        PressKey(editor, key, text);
        const double ms = Milliseconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(ms / 1000);
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    Record(name, slowest, kKeystrokeTargetMs);
}

#define TARNWICK_QT_KEY_CASE(Name, key, text, name)           \
    void BM_QtKeyOverPieces_##Name(benchmark::State& state) { \
        RunQtKeysOverPieces(state, key, text, name);          \
    }                                                         \
    BENCHMARK(BM_QtKeyOverPieces_##Name)                      \
        ->Unit(benchmark::kMillisecond)                       \
        ->UseManualTime()                                     \
        ->Iterations(10);
TARNWICK_QT_KEY_CASE(Insert, Qt::Key_A, QStringLiteral("a"), "Qt's keys over pieces: insert")
TARNWICK_QT_KEY_CASE(Backspace, Qt::Key_Backspace, QString(), "Qt's keys over pieces: Backspace")
TARNWICK_QT_KEY_CASE(Delete, Qt::Key_Delete, QString(), "Qt's keys over pieces: Delete")
TARNWICK_QT_KEY_CASE(Left, Qt::Key_Left, QString(), "Qt's keys over pieces: Left")
#undef TARNWICK_QT_KEY_CASE

void PrintFiguresAgainstTargets() {
    if (Figures().empty()) {
        return;
    }
    std::printf(
        "\nTyping in a 2 MB page (unless named), slowest run of each case against its target:\n");
    for (const Figure& figure : Figures()) {
        std::printf("  %-44s %9.1f ms  (target %5.0f ms)  %s\n", figure.name.c_str(), figure.ms,
                    figure.targetMs, figure.ms <= figure.targetMs ? "met" : "MISSED");
    }
}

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
    const qsizetype pageLength = Controls(window).Memo1->document()->characterCount();
    const qsizetype scriptLength = Controls(window).Memo2->document()->characterCount();
    // Both editors emptied as a user would: all of the page selected and deleted, then Clear.
    QPlainTextEdit* source = Controls(window).Memo1;
    source->setFocus();
    source->selectAll();
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(source, &remove);
    Controls(window).FlatButton4->click();
    Settle();
    const double cleared = StatusMb("VmRSS:");
    // What the figure leaves out must still be there: Ctrl+Z in each editor brings its text back.
    const auto undo = [](QPlainTextEdit* editor) {
        editor->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(editor, &key);
        Settle();
        return editor->document()->characterCount();
    };
    const bool undone = undo(Controls(window).Memo2) == scriptLength && undo(source) == pageLength;
    std::printf(
        "memory, 20 MB page: fresh window with the page %.0f MB; one Convert's peak %.0f MB\n"
        "memory: peak over %d Converts %.0f MB = %.2fx one Convert's (target <= 3x: %s); "
        "%.0f MB after them, %.2f s each\n"
        "memory: both editors cleared %.0f MB = %.2fx the fresh window (target <= 1.5x: %s); "
        "Ctrl+Z in each brings its text back: %s\n",
        fresh, onePeak, kConverts, manyPeak, manyPeak / onePeak,
        manyPeak <= 3 * onePeak ? "met" : "MISSED", afterMany, secondsEach, cleared,
        cleared / fresh, cleared <= 1.5 * fresh ? "met" : "MISSED", undone ? "yes" : "NO");
    std::fflush(stdout);
    return undone ? 0 : 1;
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
    const bool window = std::strcmp(kind, "window") == 0;
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    std::unique_ptr<TForm1> form;
    if (window) {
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
    const tarnwick::WindowFixtures fixtures;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    tarnwick::PrintFiguresAgainstTargets();
    benchmark::Shutdown();
    return 0;
}
