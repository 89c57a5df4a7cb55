/*
 * Keeps one process-wide set of the descriptor numbers that allowed writing when they were noted;
 * later questions about writing are answered from that set, while standard input is asked of the
 * kernel at each call.
 */
#include "cli/standard_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <set>

namespace tarnwick {
namespace {

std::set<int>& WritableDescriptors() {
    static std::set<int> descriptors;
    return descriptors;
}

bool Writable(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // The access mode is a field, not single bits, so it is masked out and compared; read-write
    // counts as writable.
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

bool HoldClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1) {
            continue;
        }
        // The lowest free descriptor is taken, and all below fd are open by now.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != fd) {
            return false;
        }
    }
    return true;
}

void NoteDescriptorsAtStart() {
    std::set<int>& writable = WritableDescriptors();
    if (DIR* open = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(open)) {
            int fd = -1;
            const char* end = entry->d_name + std::strlen(entry->d_name);
            // "." and ".." do not parse to their end and drop out; the listing's own descriptor is
            // passed over, as it is closed below.
            if (std::from_chars(entry->d_name, end, fd).ptr == end && fd != ::dirfd(open) &&
                Writable(fd)) {
                writable.insert(fd);
            }
        }
        ::closedir(open);
        return;
    }
    // Without /proc, the numbers a shell's redirections use.
    for (int fd = 0; fd < 1024; ++fd) {
        if (Writable(fd)) {
            writable.insert(fd);
        }
    }
}

bool WritableAtStart(int fd) {
    return WritableDescriptors().contains(fd);
}

bool StandardInputReadable() {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    // Also false for a descriptor 0 filled by HoldClosedStandardDescriptors, which opens it for
    // writing only.
    return flags != -1 && (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace tarnwick
