#pragma once

namespace tarnwick {

// fontconfig reads its configuration, scores of files, when the first font is asked for: a tenth
// of the window's start. Started before QApplication, on a thread of its own, this reading
// overlaps Qt's start and the making of the window's first controls, which need no font.
void StartReadingFontConfiguration();

// Finishes the reading started above, if any: waits for it, or reads here if its thread has not
// begun yet. The window does, before it asks for a font.
void FinishReadingFontConfiguration();

}  // namespace tarnwick
