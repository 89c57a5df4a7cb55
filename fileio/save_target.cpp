/*
 * Resolves a save's path one symbolic link at a time, and can tell a name that stands for an open
 * descriptor. Each round of FindSaveTarget splits the current path, opens its folder and looks at
 * the last name through that descriptor. A link that KernelWouldFollow accepts is read by ReadLink
 * and becomes the next round's path, with its folder's descriptor handed on when the link is
 * relative. The loop ends at a missing name, at something that is not a link, at a /proc link or
 * at an error.
 */
#include "fileio/save_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <initializer_list>
#include <utility>

#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace tarnwick {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
constexpr std::size_t kMaxLinkBytes = std::size_t{1} << 20;

// In a folder of mode 1777 owned by uid 0, a link of uid 1001 is refused to a caller of uid 1000,
// while links of uid 0 or 1000 pass. With mode 0755, or 0777 without the sticky bit, the link's
// owner does not matter.
bool KernelWouldFollow(const struct stat& link, const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

// The folder part of path; name, when given, takes the last name.
std::string FolderOf(const std::string& path, std::string* name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        if (name != nullptr) {
            *name = path;
        }
        return ".";
    }
    if (name != nullptr) {
        *name = path.substr(slash + 1);
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Links in /proc (see DescriptorNamed) name open files, not paths to follow.
bool IsProc(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The whole target of a link: a read that fills the buffer may have been cut off, so it is read
// again into a larger one.
SystemResult<std::string> ReadLink(int folder, const std::string& name, const struct stat& link) {
    // One byte more than the reported length, so that a link of just that length still passes the
    // test below at the first try.
    std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(link.st_size) + 1, PATH_MAX);
    for (;;) {
        std::string target(size, '\0');
        const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::unexpected(errno);
        }
        // readlinkat cuts a long target without an error, so only a length below the buffer's size
        // proves it complete: 4096 bytes in a buffer of 4096 lead to another read with 8192.
        if (static_cast<std::size_t>(length) < size) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        if (size >= kMaxLinkBytes) {
            return std::unexpected(ENAMETOOLONG);
        }
        size *= 2;
    }
}

}  // namespace

std::optional<int> DescriptorNamed(std::string_view path) {
    constexpr std::pair<std::string_view, int> kStandard[] = {{"/dev/stdin", STDIN_FILENO},
                                                              {"/dev/stdout", STDOUT_FILENO},
                                                              {"/dev/stderr", STDERR_FILENO}};
    for (const auto& [name, fd] : kStandard) {
        if (path == name) {
            return fd;
        }
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(folder)) {
            const char* digits = path.data() + folder.size();
            const char* end = path.data() + path.size();
            int fd = -1;
            const auto parsed = std::from_chars(digits, end, fd);
            // The number must reach the end of the path: /dev/fd/12 gives 12, while /dev/fd/12x or
            // a number too large for int gives nothing.
            if (parsed.ec == std::errc() && parsed.ptr == end && digits != end) {
                return fd;
            }
        }
    }
    return std::nullopt;
}

FileResult<SaveTarget> FindSaveTarget(const std::string& path) {
    const auto cannot = [&](int errnum) {
        return Failure(CannotCreateFileMessage(PathText(path), errnum));
    };
    // A relative link is followed from its own folder's descriptor, so that a long chain of them
    // never makes a path longer than the system takes; shown is that path, for messages only.
    std::string current = path;
    std::string shown = path;
    FileDescriptor base;
    for (int links = 0;; ++links) {
        SaveTarget target;
        const int from = base ? base.get() : AT_FDCWD;
        const std::string folderPath = FolderOf(current, &target.name);
        // A path such as dir/ has no last name to create or replace, so this always fails; the
        // stat only picks the errno to report.
        if (target.name.empty() || target.name == "." || target.name == "..") {
            struct stat info {};
            return cannot(::fstatat(from, current.c_str(), &info, 0) != 0 ? errno
                          : S_ISDIR(info.st_mode)                         ? EISDIR
                                                                          : ENOTDIR);
        }
        target.folder.Reset(::openat(from, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!target.folder) {
            return cannot(errno);
        }
        struct stat info {};
        if (::fstatat(target.folder.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return cannot(errno);
            }
            return target;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.existing = info;
            return target;
        }
        if (IsProc(target.folder.get())) {
            target.throughProc = true;
            return target;
        }
        // links counts those already followed, so the 40th is still followed and the 41st gives
        // ELOOP, which also ends a cycle.
        if (links == kMaxLinks) {
            return cannot(ELOOP);
        }
        struct stat folder {};
        if (::fstat(target.folder.get(), &folder) != 0) {
            return cannot(errno);
        }
        if (!KernelWouldFollow(info, folder)) {
            return Failure(RefusedLinkMessage(PathText(path), PathText(shown)));
        }
        const SystemResult<std::string> next = ReadLink(target.folder.get(), target.name, info);
        if (!next) {
            return cannot(next.error());
        }
        const bool absolute = next->starts_with('/');
        shown = absolute ? *next : FolderOf(shown, nullptr) + "/" + *next;
        // With /srv/a pointing to ../b/f, the next round opens ../b from the descriptor of /srv,
        // and shown reads /srv/../b/f.
        base = absolute ? FileDescriptor() : std::move(target.folder);
        current = *next;
    }
}

}  // namespace tarnwick
