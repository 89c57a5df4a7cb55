#include "cli/slices_at_once.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "cli/report.h"

namespace tarnwick {
namespace {

// Below this a slice is not worth a thread.
constexpr off_t kSliceBytes = off_t{8} << 20;
constexpr unsigned kMostThreads = 4;
// How far past a nominal cut a character start is looked for.
constexpr std::size_t kSearchBytes = 1 << 16;

// Every byte of [from, to) in order into check; false where a read failed or came up short.
template <class Check>
bool ReadInto(int fd, off_t from, off_t to, Check& check) {
    const std::unique_ptr<char[]> buffer(new char[kReadBytes]);
    for (off_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(to - at, kReadBytes));
        const ssize_t got = ::pread(fd, buffer.get(), want, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        if (!check.Feed({buffer.get(), static_cast<std::size_t>(got)})) {
            return true;  // a zero byte: refused whatever follows
        }
        at += got;
    }
    return true;
}

// The first place at or after `at` where a character starts in both UTF-8 and GB18030: after
// an ASCII byte that is no digit, which no character of either goes on after.
std::optional<off_t> CharacterStartNear(int fd, off_t at) {
    char bytes[kSearchBytes];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, at);
    for (ssize_t i = 0; i < got; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80 && (byte < '0' || byte > '9')) {
            return at + i + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<off_t> CheckSlicesAtOnce(int fd, off_t from, EncodingDetector& detector) {
    struct stat status {};
    if (detector.ReadsUtf16() || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const off_t end = status.st_size;
    const unsigned threads =
        std::min<unsigned>({kMostThreads, std::max(1u, std::thread::hardware_concurrency()),
                            static_cast<unsigned>(std::max<off_t>(0, end - from) / kSliceBytes)});
    if (threads < 2) {
        return std::nullopt;
    }
    std::vector<off_t> cuts{from};
    for (unsigned i = 1; i < threads; ++i) {
        const std::optional<off_t> cut =
            CharacterStartNear(fd, from + (end - from) / threads * static_cast<off_t>(i));
        if (cut && *cut > cuts.back() && *cut < end) {
            cuts.push_back(*cut);
        }
    }
    cuts.push_back(end);
    const std::size_t slices = cuts.size() - 1;
    std::vector<TextChecker> checked(slices);
    std::unique_ptr<bool[]> whole(new bool[slices]());
    std::vector<std::thread> running;
    for (std::size_t i = 1; i < slices; ++i) {
        running.emplace_back([&, i] { whole[i] = ReadInto(fd, cuts[i], cuts[i + 1], checked[i]); });
    }
    // The first slice goes on from the bytes the detector was fed, in a copy until all is read.
    EncodingDetector first = detector;
    whole[0] = ReadInto(fd, cuts[0], cuts[1], first);
    for (std::thread& thread : running) {
        thread.join();
    }
    if (!std::all_of(whole.get(), whole.get() + slices, [](bool read) { return read; })) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < slices; ++i) {
        first.Absorb(checked[i]);
    }
    detector = std::move(first);
    return end;
}

}  // namespace tarnwick
