#pragma once

#include <QString>

#include <cstddef>
#include <span>
#include <string>

#include "fileio/file_descriptor.h"
#include "fileio/file_error.h"

namespace tarnwick {

// The converter's input, a file (named as bytes) or standard input ("-"), read in large pieces.
// Failures come as the window's "Cannot open file" message.
class InputFile {
  public:
    FileResult<> Open(const std::string& path);

    // The number of bytes read into buffer, 0 at the end.
    FileResult<std::size_t> Read(std::span<char> buffer);

    // The name that messages give: the path, or "(standard input)".
    const QString& Name() const { return name_; }

  private:
    int fd_ = -1;
    FileDescriptor owned_;
    QString name_;
};

}  // namespace tarnwick
