#pragma once

namespace tarnwick {

// A closed descriptor 0, 1 or 2 would be taken by the next file opened: the output file read as
// the input, or the script written into the input. Each closed one is filled with /dev/null opened
// the other way round (0 for writing, 1 and 2 for reading), so that using it still fails with
// "Bad file descriptor" as a closed one does. Called first, before any file is opened; false when
// even /dev/null cannot be opened.
bool HoldClosedStandardDescriptors();

// Notes which descriptors were open for writing when the program started (after
// HoldClosedStandardDescriptors, before anything else is opened).
void NoteDescriptorsAtStart();

// Whether fd was open for writing at start: /dev/fd/N then names the caller's file, and not one
// that the program opened itself since (its input, a spool), which it would read back.
bool WritableAtStart(int fd);

// Whether standard input can be read: not closed at start, not opened for writing only.
bool StandardInputReadable();

}  // namespace tarnwick
