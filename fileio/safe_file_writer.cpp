#include "fileio/safe_file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/extended_attributes.h"
#include "fileio/file_messages.h"
#include "fileio/overwrite_in_place.h"
#include "fileio/path_text.h"
#include "fileio/temporary_name.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

// Short whatever the target's name, so that it fits in any folder that holds the target.
std::string NewFileName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
        // Only uniqueness matters, and O_EXCL checks that.
        const auto seed =
            static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i * 4));
        }
    }
    std::string name = ".tarnwick-";
    for (const unsigned char byte : random) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

bool SameOwnerAndMode(const struct stat& a, const struct stat& b) {
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           (a.st_mode & 07777) == (b.st_mode & 07777);
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)), name_(PathText(path_)) {}

SafeFileWriter::~SafeFileWriter() {
    RemoveReplacement();
}

FileResult<> SafeFileWriter::Open() {
    if (path_.empty()) {
        return Fail(CannotCreateFileMessage(name_, ENOENT));
    }
    FileResult<SaveTarget> target = FindSaveTarget(path_);
    if (!target) {
        return Fail(target.error().message);
    }
    target_ = *std::move(target);
    const auto& existing = target_.existing;
    if (target_.throughProc) {
        // Truncated only once it is known not to be the file being read.
        file_.Reset(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
        if (file_ && keepApart_ && RegularFileIdentity(file_.get()) == keepApart_) {
            return Fail(InputIsOutputMessage(keepApartName_, name_));
        }
        struct stat opened {};
        if (file_ && ::fstat(file_.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::ftruncate(file_.get(), 0) != 0) {
            return Fail(CannotCreateFileMessage(name_, errno));
        }
    } else if (existing && S_ISDIR(existing->st_mode)) {
        return Fail(CannotCreateFileMessage(name_, EISDIR));
    } else if (existing && !S_ISREG(existing->st_mode)) {
        // Renaming over a device or a FIFO would replace the node itself. O_CREAT is left out:
        // a race that removes it must not leave a plain file in its place.
        file_.Reset(::openat(target_.folder.get(), target_.name.c_str(),
                             O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    } else if (existing &&
               ::faccessat(target_.folder.get(), target_.name.c_str(), W_OK, AT_EACCESS) != 0) {
        // A file that may not be written stays so, even where its folder would let it be
        // replaced; root may write any, as it always could.
        return Fail(ReadOnlyFileMessage(name_, errno));
    } else if (const auto replacement = OpenReplacement(); replacement) {
        way_ = Way::Replace;
    } else if (!existing) {
        return Fail(CannotCreateFileMessage(name_, replacement.error()));
    } else {
        return OpenForOverwrite();
    }
    if (!file_) {
        return Fail(CannotCreateFileMessage(name_, errno));
    }
    return {};
}

// A new file beside the target that takes its owner, group and mode, setuid, setgid and sticky
// bits included (the mode after the owner: chown clears the first two), and its extended
// attributes, the ACL among them (whose mask the group bits show: without it, they would give the
// group what the mask allowed others). Fails when any of that cannot be had, so that the target is
// written over in place instead. The new file has no name until Commit where the file system
// allows (O_TMPFILE), so that nothing of it can be left behind.
SystemResult<> SafeFileWriter::OpenReplacement() {
    const auto& existing = target_.existing;
    if (existing && existing->st_nlink != 1) {
        return std::unexpected(EMLINK);
    }
    // Only what the umask leaves for a new target, as any new file gets.
    const mode_t mode = existing ? 0600 : 0666;
    // An unnamed file is linked in through /proc, so it is made only where that is there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        file_.Reset(::openat(target_.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (!file_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return std::unexpected(errno);
        }
    }
    if (!file_) {
        if (auto named = OpenNamedReplacement(mode); !named) {
            return named;
        }
    }
    if (!existing) {
        return {};
    }
    struct stat made {};
    const bool same = ::fchown(file_.get(), existing->st_uid, existing->st_gid) == 0 &&
                      ::fchmod(file_.get(), existing->st_mode & 07777) == 0 &&
                      CopyExtendedAttributes(target_.folder.get(), target_.name, file_.get()) &&
                      ::fstat(file_.get(), &made) == 0 && SameOwnerAndMode(made, *existing);
    if (!same) {
        file_.Reset();
        RemoveReplacement();
        return std::unexpected(EPERM);
    }
    return {};
}

SystemResult<> SafeFileWriter::OpenNamedReplacement(mode_t mode) {
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        newName_ = NewFileName();
        const bool made = temporary_name::Make(target_.folder.get(), newName_, [&] {
            file_.Reset(::openat(target_.folder.get(), newName_.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            return static_cast<bool>(file_);
        });
        if (!made && errno != EEXIST) {
            newName_.clear();
            return std::unexpected(errno);
        }
    }
    if (!file_) {
        newName_.clear();
        return std::unexpected(EEXIST);
    }
    return {};
}

// The unnamed new file gets a name beside the target, for the rename.
SystemResult<> SafeFileWriter::NameReplacement() {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        newName_ = NewFileName();
        const bool linked = temporary_name::Make(target_.folder.get(), newName_, [&] {
            return ::linkat(AT_FDCWD, self.c_str(), target_.folder.get(), newName_.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        });
        if (linked) {
            return {};
        }
        if (errno != EEXIST) {
            newName_.clear();
            return std::unexpected(errno);
        }
    }
    newName_.clear();
    return std::unexpected(EEXIST);
}

FileResult<> SafeFileWriter::OpenForOverwrite() {
    way_ = Way::Overwrite;
    file_.Reset(
        ::openat(target_.folder.get(), target_.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!file_) {
        return Fail(CannotCreateFileMessage(name_, errno));
    }
    return {};
}

FileResult<> SafeFileWriter::Write(std::string_view bytes) {
    if (failure_) {
        return std::unexpected(*failure_);
    }
    if (way_ == Way::Overwrite) {
        if (auto kept = newContent_.Append(bytes); !kept) {
            return Fail(StreamWriteErrorMessage(PathText(TemporaryFolder()), kept.error()));
        }
        return {};
    }
    if (auto written = WriteWhole(file_.get(), bytes); !written) {
        return Fail(StreamWriteErrorMessage(name_, written.error()));
    }
    newSize_ += static_cast<off_t>(bytes.size());
    if (way_ == Way::Replace && newSize_ - startedToDisk_ >= kStartToDiskBytes) {
        // The disk starts on what is written so far while the rest is made, so that Commit's
        // one fsync has little left to wait for. Only a hint: its failure is fsync's to report.
        ::sync_file_range(file_.get(), startedToDisk_, newSize_ - startedToDisk_,
                          SYNC_FILE_RANGE_WRITE);
        startedToDisk_ = newSize_;
    }
    return {};
}

FileResult<> SafeFileWriter::Commit() {
    if (failure_) {
        return std::unexpected(*failure_);
    }
    FileResult<> done;
    switch (way_) {
        case Way::Direct:
            if (const int errnum = file_.Reset()) {
                done = Failure(StreamWriteErrorMessage(name_, errnum));
            }
            break;
        case Way::Replace:
            done = CommitReplacement();
            break;
        case Way::Overwrite:
            done = OverwriteInPlace(file_.get(), name_, newContent_.Size(),
                                    [this](off_t at, std::span<char> buffer) {
                                        return newContent_.ReadAt(at, buffer);
                                    });
            break;
    }
    file_.Reset();
    RemoveReplacement();
    if (!done) {
        return Fail(done.error().message);
    }
    return done;
}

FileResult<> SafeFileWriter::CommitReplacement() {
    // Again: writing clears setuid and setgid unless root writes.
    if (target_.existing && ::fchmod(file_.get(), target_.existing->st_mode & 07777) != 0) {
        return Failure(StreamWriteErrorMessage(name_, errno));
    }
    if (::fsync(file_.get()) != 0) {
        return Failure(StreamWriteErrorMessage(name_, errno));
    }
    SystemResult<> named;
    if (newName_.empty()) {
        named = NameReplacement();
    }
    if (named && ::renameat(target_.folder.get(), newName_.c_str(), target_.folder.get(),
                            target_.name.c_str()) == 0) {
        newName_.clear();
        temporary_name::Forget();
        return SyncFolder();
    }
    const int errnum = named ? errno : named.error();
    if (!target_.existing) {
        return Failure(CannotCreateFileMessage(name_, errnum));
    }
    // The folder let the new file be made but refuses the rename (a sticky folder, a file that is
    // a mount point): the file is written over from the new one instead.
    const FileDescriptor written = std::move(file_);
    if (auto opened = OpenForOverwrite(); !opened) {
        return opened;
    }
    return OverwriteInPlace(file_.get(), name_, newSize_, [&](off_t at, std::span<char> buffer) {
        return ReadWhole(written.get(), buffer, at);
    });
}

// So that a crash right after the rename cannot bring the old file back. A folder that cannot
// be opened for reading, or a file system that does not sync folders, is left as it is.
FileResult<> SafeFileWriter::SyncFolder() {
    const FileDescriptor folder(
        ::openat(target_.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder && ::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return Failure(StreamWriteErrorMessage(name_, errno));
    }
    return {};
}

void SafeFileWriter::KeepFromWritingInto(const FileIdentity& file, const QString& name) {
    keepApart_ = file;
    keepApartName_ = name;
}

FileResult<> SafeFileWriter::Fail(QString message) {
    failure_ = FileError{std::move(message)};
    file_.Reset();
    RemoveReplacement();
    return std::unexpected(*failure_);
}

void SafeFileWriter::RemoveReplacement() {
    if (!newName_.empty()) {
        ::unlinkat(target_.folder.get(), newName_.c_str(), 0);
        newName_.clear();
        temporary_name::Forget();
    }
}

FileResult<> SaveFileSafely(const std::string& path, QByteArrayView bytes) {
    SafeFileWriter writer(path);
    FileResult<> done = writer.Open();
    if (done) {
        done = writer.Write({bytes.data(), static_cast<std::size_t>(bytes.size())});
    }
    return done ? writer.Commit() : done;
}

}  // namespace tarnwick
