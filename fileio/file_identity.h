#pragma once

#include <sys/stat.h>

#include <optional>

namespace tarnwick {

// Which regular file a descriptor reads or writes, whatever name it was opened by.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Empty for anything but a regular file: a pipe or a terminal can be read and written at once.
inline std::optional<FileIdentity> RegularFileIdentity(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace tarnwick
