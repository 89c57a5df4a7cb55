#pragma once

namespace tarnwick {

// fontconfig reads its configuration, scores of files, when the first font is asked for: a tenth
// of the window's start. Started before QApplication, on a thread of its own, this reading
// overlaps Qt's start; OpenAtStart waits for it before the window asks for its fonts.
void StartReadingFontConfiguration();

// Waits for the reading started above, if any.
void FinishReadingFontConfiguration();

}  // namespace tarnwick
