/*
 * Moves a whole buffer through a descriptor by looping over system calls that may transfer less
 * than asked. Both loops keep one order: repeat an interrupted call, wait out a descriptor that is
 * not ready, report a failure, and only then count the bytes moved.
 */
#include "fileio/whole_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/interrupted_call.h"

namespace tarnwick {
namespace {

// A descriptor may come non-blocking (a shell's or a parent's pipe): an EAGAIN then means
// "not yet", so wait until it is ready instead of failing. False when even waiting fails.
bool WaitedUntilReady(int fd, short event) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
    }
    // A failing poll() sets its own errno, so the transfer's is put back for the caller to report.
    const int again = errno;
    pollfd ready{fd, event, 0};
    if (RetryingInterrupted([&] { return static_cast<ssize_t>(::poll(&ready, 1, -1)); }) < 0) {
        errno = again;
        return false;
    }
    return true;
}

}  // namespace

SystemResult<> WriteWhole(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t put = RetryingInterrupted([&] {
            return offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                              : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        });
        if (put < 0 && WaitedUntilReady(fd, POLLOUT)) {
            continue;
        }
        // A write that takes nothing sets no errno and could repeat forever, so zero becomes EIO.
        if (put <= 0) {
            return std::unexpected(put < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        // If 4 of 10 bytes went to offset 100, the remaining 6 go to 104.
        if (offset >= 0) {
            offset += put;
        }
    }
    return {};
}

SystemResult<std::size_t> ReadWhole(int fd, std::span<char> buffer, off_t offset) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t wanted = buffer.size() - filled;
        const ssize_t got = RetryingInterrupted([&] {
            return offset < 0 ? ::read(fd, buffer.data() + filled, wanted)
                              : ::pread(fd, buffer.data() + filled, wanted,
                                        offset + static_cast<off_t>(filled));
        });
        if (got < 0 && WaitedUntilReady(fd, POLLIN)) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(errno);
        }
        // The end of the input is no error: the caller sees it as a count below the buffer's size.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace tarnwick
