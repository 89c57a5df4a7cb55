#include "fileio/safe_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

// QSaveFile would rename its temporary file over a device or a FIFO, so those are opened as
// they are. O_CREAT is left out: the target is known to exist, and a race that removes it must
// not leave a plain file in its place.
std::unique_ptr<QFileDevice> OpenDirectly(const QString& path, int* errnum) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        *errnum = errno;
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        *errnum = errno != 0 ? errno : EIO;
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::unique_ptr<QFileDevice> OpenThroughTemporaryFile(const QString& path, int* errnum) {
    // QSaveFile refuses a read-only target with a text of its own; say it as the system would.
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable()) {
        *errnum = EACCES;
        return nullptr;
    }
    auto file = std::make_unique<QSaveFile>(path);
    errno = 0;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *errnum = errno != 0 ? errno : EIO;
        return nullptr;
    }
    return file;
}

}  // namespace

SafeFileWriter::SafeFileWriter(QString path) : path_(std::move(path)) {}

// An uncommitted QSaveFile removes its temporary file when it is destroyed.
SafeFileWriter::~SafeFileWriter() = default;

bool SafeFileWriter::Open() {
    if (path_.isEmpty()) {  // QSaveFile would take it for a name in the current folder
        return Fail(CannotCreateFileMessage(path_, ENOENT));
    }
    // QFileInfo follows symbolic links, so a link to a device counts as a device.
    const QFileInfo target(path_);
    const bool direct = target.exists() && !target.isFile();
    int errnum = 0;
    file_ = direct ? OpenDirectly(path_, &errnum) : OpenThroughTemporaryFile(path_, &errnum);
    if (!file_) {
        return Fail(CannotCreateFileMessage(path_, errnum));
    }
    return true;
}

bool SafeFileWriter::Write(QByteArrayView bytes) {
    if (!file_) {
        return false;
    }
    if (file_->write(bytes.data(), bytes.size()) != bytes.size()) {
        return Fail(StreamWriteErrorMessage());
    }
    return true;
}

bool SafeFileWriter::Commit() {
    if (!file_) {
        return false;
    }
    bool written = false;
    if (auto* saveFile = dynamic_cast<QSaveFile*>(file_.get())) {
        written = saveFile->commit();
    } else {
        written = file_->flush() && file_->error() == QFileDevice::NoError;
        file_->close();
    }
    file_.reset();
    return written || Fail(StreamWriteErrorMessage());
}

bool SafeFileWriter::Fail(QString message) {
    error_ = std::move(message);
    file_.reset();
    return false;
}

FileResult<> SaveFileSafely(const QString& path, QByteArrayView bytes) {
    SafeFileWriter writer(path);
    if (writer.Open() && writer.Write(bytes) && writer.Commit()) {
        return {};
    }
    return Failure(writer.Error());
}

}  // namespace tarnwick
