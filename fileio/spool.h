#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "fileio/file_descriptor.h"
#include "fileio/file_error.h"

namespace tarnwick {

// Bytes kept aside: in memory while they are few, then in an unnamed file in the temporary
// folder ($TMPDIR, else /tmp), so that memory stays bounded whatever their number. Failures give
// the errno.
class Spool {
  public:
    static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

    SystemResult<> Append(std::string_view bytes);
    // Appends length bytes of fd from offset; kChangedWhileRead when fd ends sooner.
    SystemResult<> AppendFrom(int fd, off_t offset, off_t length);
    // Reads what was kept from offset on into buffer; gives the number of bytes read, 0 at the end.
    SystemResult<std::size_t> ReadAt(off_t offset, std::span<char> buffer) const;
    // Everything kept, from the start of an unnamed file (moved there now if it was in memory),
    // so that it can be mapped.
    SystemResult<int> File();

    off_t Size() const { return size_; }

  private:
    std::string memory_;
    FileDescriptor file_;
    off_t size_ = 0;
};

// A file in the temporary folder that has no name, or whose name is already removed.
SystemResult<FileDescriptor> OpenUnnamedFile();

// The folder for temporary files, as bytes.
std::string TemporaryFolder();

}  // namespace tarnwick
