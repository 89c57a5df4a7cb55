#include "cli/mapped_script.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "cli/page_reader.h"
#include "cli/report.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/spool.h"

namespace tarnwick {
namespace {

// One mapping at a time: the one a SIGBUS may come from.
std::atomic<char*> gMapStart{nullptr};
std::atomic<std::size_t> gMapSize{0};
std::atomic<bool> gChanged{false};
struct sigaction gOldBus {};

// A page past the end of a file that shrank: zeros in its place, and the change noted.
void OnBus(int signal, siginfo_t* info, void* context) {
    char* const start = gMapStart.load();
    auto* const address = static_cast<char*>(info->si_addr);
    // Returning after the page is replaced repeats the faulting read, which now finds zeros. For
    // an address outside the mapping, or if the replacement fails, the earlier action is restored
    // and the repeated access faults under that.
    if (start != nullptr && address >= start && address < start + gMapSize.load()) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        void* const at =
            reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
        if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            gChanged = true;
            return;
        }
    }
    ::sigaction(SIGBUS, &gOldBus, nullptr);
    (void)signal;
    (void)context;
}

}  // namespace

MappedScript::~MappedScript() {
    StopChecking();
    Unmap();
}

void MappedScript::Unmap() {
    if (mapBase_ != nullptr) {
        // Cleared before munmap, so the handler no longer claims addresses that are being given
        // back.
        gMapStart = nullptr;
        ::munmap(const_cast<char*>(mapBase_), mapLength_);
    }
    mapBase_ = nullptr;
    mapLength_ = 0;
    data_ = nullptr;
    size_ = 0;
    released_ = 0;
}

FileResult<> MappedScript::Map(int fd, off_t from, off_t size) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return Failure(CannotOpenFileMessage(name_, errno));
    }
    // Its encoding was found in the bytes read before.
    if (status.st_size - from != size) {
        return Failure(ChangedWhileReadMessage(name_));
    }
    Unmap();
    // mmap refuses a length of zero, so an empty text points at a literal and leaves mapBase_
    // null, with nothing to unmap.
    if (status.st_size <= from) {
        data_ = "";
        return {};
    }
    // Standard input may start anywhere in its file; a mapping starts at a page.
    const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, a start of 5000 in a 10000-byte file gives base 4096 and length 5904;
    // data_ then begins 904 bytes in and size_ is 5000.
    const off_t base = from / page * page;
    const std::size_t length = static_cast<std::size_t>(status.st_size - base);
    void* const mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, base);
    if (mapped == MAP_FAILED) {
        return Failure(CannotOpenFileMessage(name_, errno));
    }
    ::madvise(mapped, length, MADV_SEQUENTIAL);
    gMapStart = static_cast<char*>(mapped);
    gMapSize = length;
    // Installed once per process: a second sigaction would save OnBus itself as the old action,
    // and a fault it cannot handle would then repeat for ever.
    static const bool handled = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBus;
        action.sa_flags = SA_SIGINFO;
        ::sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &gOldBus) == 0;
    }();
    (void)handled;
    data_ = static_cast<const char*>(mapped) + (from - base);
    size_ = length - static_cast<std::size_t>(from - base);
    mapBase_ = static_cast<const char*>(mapped);
    mapLength_ = length;
    return {};
}

FileResult<> MappedScript::Open(const std::string& path) {
    PageReader page;
    if (FileResult<> opened = page.Open(path, true, nullptr, true); !opened) {
        return opened;
    }
    name_ = page.Input().Name();
    identity_ = page.Input().Identity();
    if (page.ChecksAsRead()) {
        const int fd = page.Input().Descriptor();
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            return Failure(CannotOpenFileMessage(name_, errno));
        }
        const off_t start = page.Input().Start();
        if (FileResult<> mapped = Map(fd, start, std::max<off_t>(status.st_size - start, 0));
            !mapped) {
            return mapped;
        }
        detector_.emplace();
        CheckUpTo(kReadBytes);  // the guess, from as much as the converter's first piece
        encoding_ = detector_->Leaning();
        if (checked_ < size_) {
            checker_ = std::thread([this] { CheckAhead(); });
        }
        return {};
    }
    encoding_ = page.Encoding();
    const FileResult<std::optional<PageReader::Stored>> stored = page.StoredBytes();
    if (!stored) {
        return std::unexpected(stored.error());
    }
    if (*stored) {
        return Map((*stored)->fd, (*stored)->start, (*stored)->size);
    }
    Spool utf8;
    for (;;) {
        const FileResult<std::string_view> piece = page.Next();
        if (!piece) {
            return std::unexpected(piece.error());
        }
        if (piece->empty()) {
            break;
        }
        if (const auto kept = utf8.Append(*piece); !kept) {
            return Failure(
                CannotKeepInputMessage(name_, PathText(TemporaryFolder()), kept.error()));
        }
    }
    const SystemResult<int> file = utf8.File();
    if (!file) {
        return Failure(CannotKeepInputMessage(name_, PathText(TemporaryFolder()), file.error()));
    }
    return Map(*file, 0, utf8.Size());
}

void MappedScript::CheckUpTo(std::size_t offset) {
    offset = std::min(offset, size_);
    if (detector_ && offset > checked_) {
        // Once refused the rest cannot change the verdict.
        if (!detector_->Feed({data_ + checked_, offset - checked_})) {
            offset = size_;
        }
        checked_ = offset;
    }
}

void MappedScript::CheckAhead() {
    // Far enough ahead that the reader finds its pages mapped, near enough that memory stays
    // bounded; a checker that falls behind maps again pages the reader gave back.
    constexpr std::size_t kCheckLead = std::size_t{16} << 20;
    while (!stop_.load(std::memory_order_relaxed) && checked_ < size_) {
        const std::size_t given = givenBack_.load();
        const std::size_t to = std::min({size_, given + kCheckLead, checked_ + kReadBytes});
        if (to > checked_) {
            const std::size_t from = checked_;
            CheckUpTo(to);
            // Pages the reader gave back before the check came to them, as a search ahead of
            // the reading does, were mapped again for it alone.
            if (to <= givenBack_.load()) {
                GiveBack(from, to);
            }
        } else {
            givenBack_.wait(given);
        }
    }
}

void MappedScript::StopChecking() {
    if (checker_.joinable()) {
        stop_ = true;
        givenBack_.fetch_add(1);  // wakes it if it waits
        givenBack_.notify_one();
        checker_.join();
    }
}

FileResult<TextEncoding> MappedScript::FinishCheck() {
    if (!detector_) {
        return encoding_;
    }
    StopChecking();
    // What the reader has not given back yet, in pieces given back in turn.
    for (std::size_t at = checked_; at < size_;) {
        at = std::min(size_, at + (std::size_t{8} << 20));
        Release(at);
    }
    const FileResult<TextEncoding> found = detector_->Finish(name_);
    detector_.reset();
    if (found) {
        encoding_ = *found;
    }
    return found;
}

void MappedScript::Release(std::size_t offset) {
    if (checker_.joinable()) {
        givenBack_.store(std::min(offset, size_));
        givenBack_.notify_one();
    } else {
        CheckUpTo(offset);
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t to =
        (static_cast<std::size_t>(data_ - mapBase_) + std::min(offset, size_)) / page * page;
    if (to < released_) {
        released_ = 0;  // a new pass from the start
    }
    if (mapBase_ != nullptr && to > released_ + (std::size_t{8} << 20)) {
        ::madvise(const_cast<char*>(mapBase_) + released_, to - released_, MADV_DONTNEED);
        released_ = to;
    }
}

void MappedScript::GiveBack(std::size_t from, std::size_t to) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto offset = static_cast<std::size_t>(data_ - mapBase_);
    const std::size_t first = (offset + from + page - 1) / page * page;
    const std::size_t last = (offset + to) / page * page;
    if (mapBase_ != nullptr && last > first) {
        ::madvise(const_cast<char*>(mapBase_) + first, last - first, MADV_DONTNEED);
    }
}

// Worth asking after the last read of the text, since any page touched later can still set the
// flag.
bool MappedScript::Changed() const {
    return gChanged.load();
}

}  // namespace tarnwick
