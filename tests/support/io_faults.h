#pragma once

namespace tarnwick {

// The steps of reading and writing a file at which a failure can be injected.
enum class IoStep {
    Read,           // read()
    Create,         // openat() with O_CREAT or O_TMPFILE
    CreateUnnamed,  // openat() with O_TMPFILE only, as on a file system without it
    Write,          // write() and pwrite()
    Sync,           // fsync() and fdatasync()
    Rename,         // renameat(), renameat2() and linkat()
};

// From now on, in this process and the programs it executes, the step's system calls fail with
// errnum. Read and Write fail on descriptor fd only, or on every descriptor from 3 on when fd is
// -1 (the standard ones stay, so that a child can still report). For a child process: it cannot
// be undone. False where it cannot be done (only x86-64 is filtered).
bool InjectFailure(IoStep step, int errnum, int fd = -1);

}  // namespace tarnwick
