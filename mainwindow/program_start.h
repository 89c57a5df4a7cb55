#pragma once

#include <memory>

class QApplication;
class QIcon;
class QString;

namespace tarnwick {

class TForm1;

// The program's start, which the start-up benchmark shares so that it measures what ships: Qt's
// and the program's Chinese words, the window made and shown, then the window icon, which the
// first picture does not need, and the file named on the command line, if any, imported into it.
std::unique_ptr<TForm1> OpenAtStart(QApplication& application, const QString& file);

// The program's icon in every drawn size, as built in.
QIcon BundledIcon();

// Keeps the large blocks that laying out a long line takes in the heap between edits, where the
// C library would map and unmap them fresh each time; OpenAtStart does this first.
void KeepLargeBlocksInHeap();

}  // namespace tarnwick
