#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/file_identity.h"

namespace tarnwick {

// A script's bytes as one view, from a descriptor opened once: a regular file is mapped, and
// anything else (a pipe, a terminal, a device) is first kept in an unnamed temporary file up to
// its end or its first zero byte. Pages already read can be given back, so that memory stays
// bounded whatever the size. A file that shrinks while it is mapped reads as zeros past its new
// end, and Changed() says so.
class MappedScript {
  public:
    MappedScript() = default;
    MappedScript(const MappedScript&) = delete;
    MappedScript& operator=(const MappedScript&) = delete;
    ~MappedScript();

    FileResult<> Open(const std::string& path);
    // The same bytes after a change of encoding: what `fill` writes to an unnamed temporary file.
    FileResult<> Replace(const std::function<FileResult<>(int fd)>& fill);

    std::string_view Bytes() const { return {data_, size_}; }
    // Gives back the pages before `offset`; they are read again from the file if needed.
    void Release(std::size_t offset);
    bool Changed() const;
    const QString& Name() const { return name_; }
    // The file read, when it is a regular file (standard input may be one).
    const std::optional<FileIdentity>& Identity() const { return identity_; }

  private:
    FileResult<> Map(int fd);
    void Unmap();

    const char* mapBase_ = nullptr;
    std::size_t mapLength_ = 0;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    QString name_;
    std::optional<FileIdentity> identity_;
};

}  // namespace tarnwick
