#include "mainwindow/program_start.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "mainwindow/after_first_paint.h"
#include "mainwindow/error_display.h"
#include "mainwindow/main_window.h"
#include "mainwindow/qt_translations.h"

// Outside the namespace, as Qt asks: the resource lives in a static library, which the linker
// would otherwise leave out.
static void LoadBundledIcon() {
    Q_INIT_RESOURCE(tarnwick_icon);
}

namespace tarnwick {

void KeepLargeBlocksInHeap() {
#ifdef __GLIBC__
    // Each edit of a long line lays the whole line out again in arrays of tens of megabytes. Above
    // the default threshold they are mapped, zeroed by the kernel page by page and unmapped for
    // every edit: more than half of a keystroke's cost on a 2 MB one-line page.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

QIcon BundledIcon() {
    LoadBundledIcon();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/tarnwick/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

std::unique_ptr<TForm1> OpenAtStart(QApplication& application, const QString& file) {
    KeepLargeBlocksInHeap();
    // Before the window, whose shortcut names are translated too.
    InstallChineseTranslations(application);
    auto window = std::make_unique<TForm1>();
    window->show();
    // Looking the icon up in the desktop's themes reads their index files.
    AfterFirstPaint(*window, [] {
        // The desktop's installed icon where there is one, the bundled copy everywhere else.
        QApplication::setWindowIcon(QIcon::fromTheme("tarnwick", BundledIcon()));
    });
    if (!file.isEmpty()) {
        // Over the window, so that an error box about the file has something to stand on.
        AfterFirstPaint(*window, [form = window.get(), path = QFileInfo(file).absoluteFilePath()] {
            RunHandler(form, [form, &path] { return form->Files().ImportFile(path); });
        });
    }
    return window;
}

}  // namespace tarnwick
