/*
 * Makes the attributes of an open file match those of a file reached through a folder descriptor.
 * Both name lists are read first, then names found only on the target are removed, and last each
 * source value is read and set. Apart from a list call that reports no attribute support, a
 * failing step ends the work at once with its errno, so the target can be left partly changed.
 */
#include "fileio/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string_view>

namespace tarnwick {
namespace {

// A list or a value, read again into a larger buffer while it keeps growing.
SystemResult<std::string> ReadGrowing(const std::function<ssize_t(char*, std::size_t)>& read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Size 0 asks only for the length. A value that grows before the second call makes that
        // one fail with ERANGE, which starts another round, eight at most.
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return std::unexpected(errno);
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) {
            return std::unexpected(errno);
        }
    }
    return std::unexpected(ERANGE);
}

std::set<std::string> Names(const std::string& list) {
    std::set<std::string> names;
    // Each name ends in a zero byte: "user.a\0user.b\0" has its ends at 6 and 13 and gives two
    // names.
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > at) {
            names.emplace(list, at, stop - at);
        }
        at = stop + 1;
    }
    return names;
}

// A file system that keeps no attributes has none to copy.
bool NoAttributesHere(int errnum) {
    return errnum == ENOTSUP;
}

}  // namespace

SystemResult<> CopyExtendedAttributes(int folder, const std::string& name, int to) {
    // An O_PATH descriptor cannot be asked for attributes, its /proc name can.
    const std::string from = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    auto list = ReadGrowing(
        [&](char* buffer, std::size_t size) { return ::llistxattr(from.c_str(), buffer, size); });
    if (!list && !NoAttributesHere(list.error())) {
        return std::unexpected(list.error());
    }
    // A source without attribute support counts as having none, so those on the target are still
    // removed.
    const std::set<std::string> wanted = list ? Names(*list) : std::set<std::string>();
    auto had =
        ReadGrowing([&](char* buffer, std::size_t size) { return ::flistxattr(to, buffer, size); });
    if (!had && !NoAttributesHere(had.error())) {
        return std::unexpected(had.error());
    }
    for (const std::string& attribute : had ? Names(*had) : std::set<std::string>()) {
        if (!wanted.contains(attribute) && ::fremovexattr(to, attribute.c_str()) != 0) {
            return std::unexpected(errno);
        }
    }
    for (const std::string& attribute : wanted) {
        const auto value = ReadGrowing([&](char* buffer, std::size_t size) {
            return ::lgetxattr(from.c_str(), attribute.c_str(), buffer, size);
        });
        if (!value) {
            return std::unexpected(value.error());
        }
        // Flags 0 creates the attribute or replaces its value, so names that both files have need
        // no case of their own.
        if (::fsetxattr(to, attribute.c_str(), value->data(), value->size(), 0) != 0) {
            return std::unexpected(errno);
        }
    }
    return {};
}

}  // namespace tarnwick
