#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tarnwick {

// Owns one open file descriptor and closes it.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        Reset(std::exchange(other.fd_, -1));
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor held and gives the errno of that close (0 when it went well).
    int Reset(int fd = -1) {
        const int old = std::exchange(fd_, fd);
        return old >= 0 && ::close(old) != 0 ? errno : 0;
    }

  private:
    int fd_ = -1;
};

}  // namespace tarnwick
