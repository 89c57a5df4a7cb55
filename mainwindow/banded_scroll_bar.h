#pragma once

class QScrollBar;

namespace tarnwick {

// Qt's raster engine shares a fill of 96 rows or more among the threads of a pool of its own and
// waits for them: a tall scroll bar's groove, lines and frame are a score of such fills, and on a
// busy machine waking the threads costs milliseconds of the first paint. This makes the bar
// paint itself in bands of fewer rows, each on the painting thread, with the same pixels.
void PaintInBands(QScrollBar& bar);

}  // namespace tarnwick
