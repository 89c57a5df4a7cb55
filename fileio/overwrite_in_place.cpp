#include "fileio/overwrite_in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "fileio/ending_signals.h"
#include "fileio/file_messages.h"
#include "fileio/spool.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 22;

enum class OnSignal { Stop, Go };

// Writing over blocks the file already has needs no new ones on ordinary filesystems, so this
// works even on the full disk that made the new content fail. Stops between pieces when a signal
// is waiting to end the program (EINTR), unless this is the old content going back.
SystemResult<> Replace(int file, off_t newSize, const NewContentReader& readNew,
                       OnSignal onSignal) {
    const std::unique_ptr<char[]> buffer(new char[kPieceBytes]);
    for (off_t at = 0; at < newSize;) {
        if (onSignal == OnSignal::Stop && ending_signals::Caught()) {
            return std::unexpected(EINTR);
        }
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(newSize - at, kPieceBytes));
        const auto got = readNew(at, {buffer.get(), wanted});
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            return std::unexpected(kChangedWhileRead);
        }
        if (auto put = WriteWhole(file, {buffer.get(), *got}, at); !put) {
            return put;
        }
        at += static_cast<off_t>(*got);
    }
    if (::ftruncate(file, newSize) != 0 || ::fsync(file) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace

FileResult<> OverwriteInPlace(int file, const QString& name, off_t newSize,
                              const NewContentReader& readNew) {
    struct stat info {};
    Spool old;
    if (::fstat(file, &info) != 0) {
        return Failure(CannotKeepOldContentMessage(name, errno));
    }
    if (auto kept = old.AppendFrom(file, 0, info.st_size); !kept) {
        return Failure(CannotKeepOldContentMessage(name, kept.error()));
    }
    // Ends the program, if a signal came, only once the file is whole again, old or new.
    const ending_signals::Deferral deferral;
    const auto written = Replace(file, newSize, readNew, OnSignal::Stop);
    if (written) {
        // Writing cleared setuid and setgid unless root wrote; the owner may set them again.
        if (info.st_uid == ::geteuid()) {
            ::fchmod(file, info.st_mode & 07777);
        }
        return {};
    }
    const auto restored = Replace(
        file, old.Size(), [&](off_t at, std::span<char> buffer) { return old.ReadAt(at, buffer); },
        OnSignal::Go);
    return Failure(restored ? OldContentRestoredMessage(name, written.error())
                            : FileMayBeDamagedMessage(name, written.error(), restored.error()));
}

}  // namespace tarnwick
