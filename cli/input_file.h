#pragma once

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "fileio/file_descriptor.h"
#include "fileio/file_error.h"
#include "fileio/file_identity.h"

namespace tarnwick {

// The converter's input, a file (named as bytes) or standard input ("-"), read in large pieces.
// Failures come as the window's "Cannot open file" message.
class InputFile {
  public:
    FileResult<> Open(const std::string& path);

    // The number of bytes read into buffer, 0 at the end.
    FileResult<std::size_t> Read(std::span<char> buffer);

    // A regular file can be read again from where it started (for exact mode's second pass);
    // false for a pipe, a terminal or a device.
    bool Rereadable() const { return start_ >= 0; }
    off_t Start() const { return start_; }
    FileResult<> Rewind();

    // The file read, when it is a regular file.
    std::optional<FileIdentity> Identity() const { return RegularFileIdentity(fd_); }
    int Descriptor() const { return fd_; }

    // The name that messages give: the path, or "(standard input)".
    const QString& Name() const { return name_; }

  private:
    FileResult<> OpenDescriptor(const std::string& path);

    int fd_ = -1;
    off_t start_ = -1;
    FileDescriptor owned_;
    QString name_;
};

}  // namespace tarnwick
