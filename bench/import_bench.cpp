// Import of a 10 MB page against the least any import must do: read the bytes, decode them and
// hand the text to the same editor. Offscreen; the window is shown, as when a user imports.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <string>

#include "bench/html_page.h"
#include "bench/window_fixtures.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

struct Fixture {
    Fixture() {
        path = dir.filePath(QStringLiteral("page.html"));
        QFile file(path);
        const std::string page = HtmlLikePage(10 << 20);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(page.data(), static_cast<qint64>(page.size())) !=
                static_cast<qint64>(page.size())) {
            qFatal("cannot write the page");
        }
        window.show();
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    QString path;
    TForm1 window;
};

Fixture& Shared() {
    static Fixture& fixture = WindowFixtures::Make<Fixture>();
    return fixture;
}

// Each run starts from an empty editor, so that every Import replaces the text.
template <class Load>
void Run(benchmark::State& state, Load load) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Controls(fixture.window).Memo1->clear();
        state.ResumeTiming();
        load(fixture);
    }
    state.SetBytesProcessed(state.iterations() * QFile(fixture.path).size());
}

void BM_Import(benchmark::State& state) {
    Run(state, [](Fixture& fixture) { fixture.window.Files().ImportFile(fixture.path); });
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadAndSetPlainText(benchmark::State& state) {
    Run(state, [&state](Fixture& fixture) {
        QFile file(fixture.path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the page");
        }
        Controls(fixture.window).Memo1->setPlainText(QString::fromUtf8(file.readAll()));
    });
}
BENCHMARK(BM_BareReadAndSetPlainText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const tarnwick::WindowFixtures fixtures;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
