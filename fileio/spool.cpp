/*
 * Keeps appended bytes in memory_ until an append would pass kMemoryBytes or File is called, then
 * in an unnamed file. Once file_ is set, later appends and reads use it alone. AppendFrom feeds
 * Append piece by piece, so copying a large file needs only one buffer of bounded size.
 */
#include "fileio/spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "fileio/ending_signals.h"
#include "fileio/whole_io.h"

namespace tarnwick {
// Unnamed, so that nothing is left behind however the program ends.
SystemResult<FileDescriptor> OpenUnnamedFile() {
    const std::string folder = TemporaryFolder();
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file) {
        return file;
    }
    // These errors mean that O_TMPFILE is not supported here, so a named file is tried; others,
    // such as ENOSPC, are returned.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return std::unexpected(errno);
    }
    // Deferred, so that no signal comes between the name's making and its removal.
    const ending_signals::Deferral deferral;
    std::string name = folder + "/tarnwick-XXXXXX";
    // mkostemp replaces the X letters within name itself, so the unlink below gets the real name.
    file.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!file) {
        return std::unexpected(errno);
    }
    ::unlink(name.c_str());
    return file;
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

SystemResult<> Spool::Append(std::string_view bytes) {
    // The limit itself still fits: with 1048000 bytes held, 576 more stay in memory, while 577
    // move everything to the file.
    if (!file_ && memory_.size() + bytes.size() > kMemoryBytes) {
        auto file = OpenUnnamedFile();
        if (!file) {
            return std::unexpected(file.error());
        }
        file_ = *std::move(file);
        if (auto moved = WriteWhole(file_.get(), memory_); !moved) {
            return moved;
        }
        // Swapping with an empty string releases the buffer, which clear() would usually keep.
        std::string().swap(memory_);
    }
    if (file_) {
        if (auto written = WriteWhole(file_.get(), bytes); !written) {
            return written;
        }
    } else {
        memory_.append(bytes);
    }
    size_ += static_cast<off_t>(bytes.size());
    return {};
}

SystemResult<> Spool::AppendFrom(int fd, off_t offset, off_t length) {
    const std::unique_ptr<char[]> buffer(new char[kMemoryBytes]);
    while (length > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(length, kMemoryBytes));
        const auto got = ReadWhole(fd, {buffer.get(), wanted}, offset);
        if (!got) {
            return std::unexpected(got.error());
        }
        // Without this check a file that ends early would keep the loop running forever, as length
        // would no longer shrink.
        if (*got == 0) {
            return std::unexpected(kChangedWhileRead);
        }
        if (auto kept = Append({buffer.get(), *got}); !kept) {
            return kept;
        }
        offset += static_cast<off_t>(*got);
        length -= static_cast<off_t>(*got);
    }
    return {};
}

SystemResult<std::size_t> Spool::ReadAt(off_t offset, std::span<char> buffer) const {
    if (file_) {
        return ReadWhole(file_.get(), buffer, offset);
    }
    // substr throws when its start lies past the end, hence the min. With 10 bytes kept, offset 8
    // and a buffer of 4 give 2 bytes; offset 12 gives 0.
    const std::string_view rest = std::string_view(memory_).substr(
        std::min(static_cast<std::size_t>(offset), memory_.size()), buffer.size());
    std::copy(rest.begin(), rest.end(), buffer.begin());
    return rest.size();
}

SystemResult<int> Spool::File() {
    if (!file_) {
        auto file = OpenUnnamedFile();
        if (!file) {
            return std::unexpected(file.error());
        }
        if (auto moved = WriteWhole(file->get(), memory_); !moved) {
            return std::unexpected(moved.error());
        }
        // Set only after the whole copy succeeded, so that a failure leaves memory_ in use and
        // intact.
        file_ = *std::move(file);
        std::string().swap(memory_);
    }
    return file_.get();
}

}  // namespace tarnwick
