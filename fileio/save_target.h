#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "fileio/file_descriptor.h"
#include "fileio/file_error.h"

namespace tarnwick {

// The file a save writes: the name the user gave with its symbolic links followed, held as its
// folder and its last name so that nothing can redirect it between the checks and the writes.
struct SaveTarget {
    FileDescriptor folder;                // opened with O_PATH
    std::string name;                     // within folder, not a symbolic link when it exists
    std::optional<struct stat> existing;  // lstat of it; empty when it does not exist yet
    bool throughProc = false;             // a /proc link, see DescriptorNamed: open it as named
};

// The descriptor a name stands for by itself, without a look at the file system: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N. Each is a link in /proc to a file
// the program has open, which a save writes through as named.
std::optional<int> DescriptorNamed(std::string_view path);

// Follows the links of the last name one at a time, refusing one that the kernel's
// fs.protected_symlinks rule would refuse: it lies in a sticky folder that everyone may write, and
// belongs neither to the caller nor to the folder's owner. The rule applies whether or not the
// system enforces it, since following the link here would bypass the kernel's own check, and
// whether or not the link dangles. `path` is given as bytes.
FileResult<SaveTarget> FindSaveTarget(const std::string& path);

}  // namespace tarnwick
