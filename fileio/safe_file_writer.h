#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

#include "fileio/file_error.h"

class QFileDevice;

namespace tarnwick {

// Writes a file so that a failure never costs the user the file that was there before.
//
// A regular file (or a new one) is written to a temporary file beside it that replaces it only
// on Commit; a failed or abandoned write leaves the old file exactly as it was and removes the
// temporary file. A symbolic link stays a link, and the file it points to is replaced, keeping its
// permission bits. A target that exists and is not a regular file (a device such as /dev/full, a
// FIFO) is written directly: renaming over it would replace the device node itself.
//
// Failures are given as the window's messages (see file_messages.h).
class SafeFileWriter {
  public:
    explicit SafeFileWriter(QString path);
    ~SafeFileWriter();  // without a successful Commit, the target stays as it was
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Each returns false on failure, with Error() telling why; after a failure nothing more is
    // written.
    bool Open();
    bool Write(QByteArrayView bytes);
    bool Commit();

    const QString& Error() const { return error_; }

  private:
    bool Fail(QString message);

    QString path_;
    std::unique_ptr<QFileDevice> file_;
    QString error_;
};

// The whole file in one piece.
FileResult<> SaveFileSafely(const QString& path, QByteArrayView bytes);

}  // namespace tarnwick
