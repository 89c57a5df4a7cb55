#include "fileio/overwrite_in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_messages.h"
#include "fileio/spool.h"

namespace tarnwick {
namespace {

// Writing over blocks the file already has needs no new ones on ordinary filesystems, so this
// works even on the full disk that made the new content fail.
SystemResult<> Replace(int file, off_t newSize,
                       const std::function<SystemResult<>(int)>& writeNew) {
    if (auto written = writeNew(file); !written) {
        return written;
    }
    if (::ftruncate(file, newSize) != 0 || ::fsync(file) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace

FileResult<> OverwriteInPlace(int file, const QString& name, off_t newSize,
                              const std::function<SystemResult<>(int file)>& writeNew) {
    struct stat info {};
    Spool old;
    if (::fstat(file, &info) != 0) {
        return Failure(CannotKeepOldContentMessage(name, errno));
    }
    if (auto kept = old.AppendFrom(file, 0, info.st_size); !kept) {
        return Failure(CannotKeepOldContentMessage(name, kept.error()));
    }
    const auto written = Replace(file, newSize, writeNew);
    if (written) {
        // Writing cleared setuid and setgid unless root wrote; the owner may set them again.
        if (info.st_uid == ::geteuid()) {
            ::fchmod(file, info.st_mode & 07777);
        }
        return {};
    }
    const auto restored = Replace(file, old.Size(), [&](int target) { return old.CopyTo(target); });
    return Failure(restored ? OldContentRestoredMessage(name, written.error())
                            : FileMayBeDamagedMessage(name, written.error(), restored.error()));
}

}  // namespace tarnwick
