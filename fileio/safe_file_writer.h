#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/file_identity.h"
#include "fileio/save_target.h"
#include "fileio/spool.h"

namespace tarnwick {

// Writes a file so that a failure never costs the user the file that was there before, and a
// success never costs the file what makes it that file: its links, owner, group and mode.
//
// The target is chosen as FindSaveTarget says (links followed, planted ones refused). Then:
// - A new file, or a regular file with one link whose owner, group, mode and extended attributes
//   (ACLs among them) a new file can take, is replaced atomically: a new file beside it, unnamed
//   until then where the file system allows, flushed to disk, renamed over it on Commit, and the
//   folder flushed too. A signal that ends the program while it has a name removes it.
// - Any other regular file (more links, an owner or group we cannot give, a folder that refuses
//   the new file or the rename) is written over in place on Commit, from a copy kept until then;
//   should that fail, its old content is written back (see OverwriteInPlace).
// - A target that is not a regular file (a device such as /dev/full, a FIFO) is written directly.
// Without a successful Commit the target stays as it was.
//
// QSaveFile cannot keep these promises (it always renames, follows every link and derives a
// temporary name too long for a long file name), hence this small POSIX piece.
class SafeFileWriter {
  public:
    explicit SafeFileWriter(std::string path);  // as bytes
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // A file that must not be written through directly, as a /proc link would (the file being
    // read): Open refuses it. Replacing it by its own name stays allowed.
    void KeepFromWritingInto(const FileIdentity& file, const QString& name);

    // After a failure nothing more is written, and each call gives that failure again.
    FileResult<> Open();
    FileResult<> Write(std::string_view bytes);
    FileResult<> Commit();

    // Whether Write reaches the target before Commit (a device, a FIFO): what was written
    // cannot then be taken back by dropping the writer.
    bool WritesThrough() const { return way_ == Way::Direct; }

  private:
    enum class Way { Direct, Replace, Overwrite };

    SystemResult<> OpenReplacement();
    SystemResult<> OpenNamedReplacement(mode_t mode);
    SystemResult<> NameReplacement();
    FileResult<> SyncFolder();
    FileResult<> OpenForOverwrite();
    FileResult<> CommitReplacement();
    FileResult<> Fail(QString message);
    void RemoveReplacement();

    std::string path_;
    QString name_;  // for messages
    SaveTarget target_;
    Way way_ = Way::Direct;
    FileDescriptor file_;  // the target, or the new file beside it
    std::string newName_;  // the new file's name beside the target, while it has one
    off_t newSize_ = 0;
    static constexpr off_t kStartToDiskBytes = off_t{8} << 20;
    off_t startedToDisk_ = 0;  // bytes the disk was asked to start writing
    Spool newContent_;         // what Overwrite writes on Commit
    std::optional<FileError> failure_;
    std::optional<FileIdentity> keepApart_;
    QString keepApartName_;
};

// The whole file in one piece; path as bytes (QFile::encodeName for a window path).
FileResult<> SaveFileSafely(const std::string& path, QByteArrayView bytes);

}  // namespace tarnwick
