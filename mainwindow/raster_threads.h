#pragma once

#include <thread>

namespace tarnwick {

// Qt's raster engine spreads a gradient fill taller than 95 rows over threads of a pool of its
// own, which it starts on the first such fill and then waits for: at the first paint that is the
// editors' scroll bars, and on a busy machine the wait for new threads takes milliseconds. This
// starts them on a thread of ours while the window is being made; join it before the first paint.
std::jthread StartRasterThreads();

}  // namespace tarnwick
