#include "fileio/save_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace tarnwick {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows

bool KernelWouldFollow(const struct stat& link, const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

std::string FolderOf(const std::string& path, std::string* name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *name = path;
        return ".";
    }
    *name = path.substr(slash + 1);
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Links in /proc (/dev/stdout, /proc/self/fd/N) name open files, not paths to follow.
bool IsProc(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

FileResult<SaveTarget> FindSaveTarget(const std::string& path) {
    const auto cannot = [&](int errnum) {
        return Failure(CannotCreateFileMessage(PathText(path), errnum));
    };
    std::string current = path;
    for (int links = 0;; ++links) {
        SaveTarget target;
        const std::string folderPath = FolderOf(current, &target.name);
        if (target.name.empty() || target.name == "." || target.name == "..") {
            struct stat info {};
            return cannot(::stat(current.c_str(), &info) != 0 ? errno
                          : S_ISDIR(info.st_mode)             ? EISDIR
                                                              : ENOTDIR);
        }
        target.folder.Reset(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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
        if (links == kMaxLinks) {
            return cannot(ELOOP);
        }
        struct stat folder {};
        if (::fstat(target.folder.get(), &folder) != 0) {
            return cannot(errno);
        }
        if (!KernelWouldFollow(info, folder)) {
            return Failure(RefusedLinkMessage(PathText(path), PathText(current)));
        }
        std::string next(PATH_MAX, '\0');
        const ssize_t length =
            ::readlinkat(target.folder.get(), target.name.c_str(), next.data(), next.size());
        if (length < 0) {
            return cannot(errno);
        }
        next.resize(static_cast<std::size_t>(length));
        current = next.starts_with('/') ? next : folderPath + "/" + next;
    }
}

}  // namespace tarnwick
