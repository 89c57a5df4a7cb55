#include "cli/page_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/report.h"
#include "cli/slices_at_once.h"
#include "conversion/codec.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"

namespace tarnwick {
namespace {

// How far down the detector's order an encoding lies: it only ever falls.
int Rank(Charset charset) {
    switch (charset) {
        case Charset::Utf8:
            return 0;
        case Charset::Gb18030:
            return 1;
        default:
            return 2;
    }
}

// The bytes a regular file holds from `start`, where it starts with no UTF-16 mark (which
// only a reading in order can check); nothing otherwise.
std::optional<off_t> SizeWithoutUtf16Mark(int fd, off_t start) {
    struct stat status {};
    char head[2] = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < start) {
        return std::nullopt;
    }
    const ssize_t got = ::pread(fd, head, sizeof head, start);
    if (got < 0 || Utf16MarkOrder({head, static_cast<std::size_t>(got)})) {
        return std::nullopt;
    }
    return status.st_size - start;
}

}  // namespace

FileResult<> PageReader::Open(const std::string& path, bool findEncoding, HeredocPlanner* planner,
                              bool checkAsRead) {
    if (FileResult<> opened = input_.Open(path); !opened) {
        return opened;
    }
    buffer_.reset(new char[kReadBytes]);
    planner_ = planner;
    if (findEncoding && checkAsRead && input_.Rereadable()) {
        if (const std::optional<off_t> size =
                SizeWithoutUtf16Mark(input_.Descriptor(), input_.Start())) {
            checkAsRead_ = true;
            sizeAtOpen_ = *size;
            detector_.emplace();
            if (planner_ != nullptr) {
                // Most pages hold no line that ends the default marker's heredoc; whether the
                // page ends in LF its last byte tells, checked again once it is read.
                freshPlanner_ = *planner_;
                plan_ = planner_->Plan();
                char last = '\n';
                if (*size > 0 &&
                    ::pread(input_.Descriptor(), &last, 1, input_.Start() + *size - 1) == 1) {
                    plan_->endsWithLf = last == '\n';
                }
            }
            return {};
        }
    }
    if (findEncoding) {
        if (FileResult<> read = ReadOnce(planner); !read) {
            return read;
        }
    } else {
        // A mark needs two bytes, and a read fills the buffer unless the page ends first.
        const FileResult<std::size_t> got = input_.Read({buffer_.get(), kReadBytes});
        if (!got) {
            return std::unexpected(got.error());
        }
        first_ = *got;
        if (const auto order = Utf16MarkOrder({buffer_.get(), *got})) {
            encoding_.charset = *order == std::endian::little ? Charset::Utf16Le : Charset::Utf16Be;
        }
    }
    if (const std::optional<std::endian> order = Utf16ByteOrder(encoding_.charset)) {
        utf16_.emplace(*order);
        markLeft_ = kUtf16LeMark.size();
    }
    return {};
}

FileResult<> PageReader::FindEncodingFirst() {
    checkAsRead_ = false;
    detector_.reset();
    plan_.reset();
    return ReadOnce(planner_);
}

FileResult<> PageReader::Restart() {
    ahead_.reset();
    if (planMissed_) {
        if (FileResult<> planned = PlanTheRest(); !planned) {
            return planned;
        }
    }
    given_ = 0;
    readSoFar_ = 0;
    wantsRestart_ = false;
    planMissed_ = false;
    encoding_ = restartIn_;
    detector_.emplace();
    if (planner_ != nullptr) {
        *planner_ = freshPlanner_;
    }
    return input_.Rewind();
}

// A line that ends the heredoc stopped the reading: the rest of the page is read on through the
// planner, and the detector, so that the next reading knows the page's whole plan and encoding.
FileResult<> PageReader::PlanTheRest() {
    for (;;) {
        const FileResult<std::size_t> got = input_.Read({buffer_.get(), kReadBytes});
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            break;
        }
        const std::string_view piece(buffer_.get(), *got);
        if (!detector_->Feed(piece)) {
            return Failure(NotTextFileMessage(input_.Name()));
        }
        planner_->Feed(piece);
    }
    FileResult<TextEncoding> found = detector_->Finish(input_.Name());
    if (!found) {
        return std::unexpected(found.error());
    }
    restartIn_ = *found;
    plan_ = planner_->Plan();
    return {};
}

FileResult<> PageReader::Rewind() {
    ahead_.reset();
    given_ = 0;
    first_.reset();
    spoolAt_ = 0;
    reread_ = 0;
    if (const std::optional<std::endian> order = Utf16ByteOrder(encoding_.charset)) {
        utf16_.emplace(*order);
        markLeft_ = kUtf16LeMark.size();
    }
    return spool_ ? FileResult<>() : input_.Rewind();
}

FileResult<std::optional<PageReader::Stored>> PageReader::StoredBytes() {
    if (utf16_) {
        return std::nullopt;
    }
    if (!spool_) {
        return Stored{input_.Descriptor(), input_.Start(), size_};
    }
    const SystemResult<int> file = spool_->File();
    if (!file) {
        return Failure(
            CannotKeepInputMessage(input_.Name(), PathText(TemporaryFolder()), file.error()));
    }
    // The size was counted during the first reading, so this works only for a page opened with
    // findEncoding.
    return Stored{*file, 0, size_};
}

FileResult<> PageReader::ReadOnce(HeredocPlanner* planner) {
    EncodingDetector detector;
    if (!input_.Rereadable()) {
        spool_.emplace();
    }
    // A file's bytes after its first read are checked in slices at once, unless a planner reads
    // them in order; whatever the file gained meanwhile is then read on as before.
    bool slices = input_.Rereadable() && planner == nullptr;
    for (;;) {
        const FileResult<std::size_t> got = input_.Read({buffer_.get(), kReadBytes});
        if (!got) {
            return std::unexpected(got.error());
        }
        const std::string_view piece(buffer_.get(), *got);
        size_ += static_cast<off_t>(piece.size());
        if (piece.empty() || !detector.Feed(piece)) {
            break;
        }
        if (planner != nullptr) {
            planner->Feed(piece);
        }
        if (slices) {
            slices = false;
            const off_t at = input_.Start() + size_;
            if (const std::optional<off_t> end =
                    CheckSlicesAtOnce(input_.Descriptor(), at, detector)) {
                // The detector has seen up to there: reading on from elsewhere would mislead it.
                if (::lseek(input_.Descriptor(), *end, SEEK_SET) != *end) {
                    return Failure(CannotOpenFileMessage(input_.Name(), errno));
                }
                size_ += *end - at;
            }
        }
        if (spool_) {
            if (const auto kept = spool_->Append(piece); !kept) {
                return Failure(CannotKeepInputMessage(input_.Name(), PathText(TemporaryFolder()),
                                                      kept.error()));
            }
        }
    }
    FileResult<TextEncoding> found = detector.Finish(input_.Name());
    if (!found) {
        return std::unexpected(found.error());
    }
    encoding_ = *found;
    checked_ = !spool_;
    return spool_ ? FileResult<>() : input_.Rewind();
}

FileResult<std::size_t> PageReader::ReadPiece(std::span<char> buffer) {
    if (checkAsRead_) {
        return ReadAndCheck(buffer);
    }
    if (!spool_ && !checked_) {
        return input_.Read(buffer);
    }
    if (!spool_) {
        return ReadChecked(buffer);
    }
    const auto got = spool_->ReadAt(spoolAt_, buffer);
    if (!got) {
        return Failure(CannotOpenFileMessage(input_.Name(), got.error()));
    }
    spoolAt_ += static_cast<off_t>(*got);
    return *got;
}

// The first piece makes the guess; a later one that makes the page's encoding fall below it
// ends this reading at once. Runs on the read-ahead thread once that has started.
FileResult<std::size_t> PageReader::ReadAndCheck(std::span<char> buffer) {
    const FileResult<std::size_t> got = input_.Read(buffer);
    if (!got || *got == 0) {
        return got ? EndOfCheck() : got;
    }
    readSoFar_ += static_cast<off_t>(*got);
    if (!detector_->Feed({buffer.data(), *got})) {
        return Failure(NotTextFileMessage(input_.Name()));
    }
    const TextEncoding leaning = detector_->Leaning();
    if (!guessed_) {
        encoding_ = leaning;
        guessed_ = true;
    } else if (Rank(leaning.charset) > Rank(encoding_.charset)) {
        restartIn_ = leaning;
        wantsRestart_ = true;
        return Failure(ChangedWhileReadMessage(input_.Name()));
    }
    if (planner_ != nullptr) {
        planner_->Feed({buffer.data(), *got});
        if (planner_->Taken(plan_->marker)) {
            restartIn_ = encoding_;
            wantsRestart_ = true;
            planMissed_ = true;
            return Failure(ChangedWhileReadMessage(input_.Name()));
        }
    }
    return *got;
}

// A file read in one pass must have held, all along, the bytes it had when opened: one that
// lost or gained bytes meanwhile would give a cut script, or one its size did not end.
FileResult<std::size_t> PageReader::EndOfCheck() {
    struct stat status {};
    if (::fstat(input_.Descriptor(), &status) != 0 || readSoFar_ != sizeAtOpen_ ||
        status.st_size - input_.Start() != readSoFar_) {
        return Failure(ChangedWhileReadMessage(input_.Name()));
    }
    const FileResult<TextEncoding> found = detector_->Finish(input_.Name());
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!guessed_) {
        encoding_ = *found;
        guessed_ = true;
    }
    // Only now is the last line known, and whether the page ends in LF.
    const std::optional<HeredocPlan> plan =
        planner_ != nullptr ? std::optional(planner_->Plan()) : std::nullopt;
    const bool planChanged = plan && (plan->marker != plan_->marker ||
                                      (planEndsMatter_ && plan->endsWithLf != plan_->endsWithLf));
    if (*found != encoding_ || planChanged) {
        restartIn_ = *found;
        if (plan) {
            plan_ = plan;
        }
        wantsRestart_ = true;
        return Failure(ChangedWhileReadMessage(input_.Name()));
    }
    return 0;
}

// A file is converted from a second reading, of exactly the bytes the first one checked: one that
// lost or gained bytes meanwhile would give a cut script, or bytes its encoding was not found in.
FileResult<std::size_t> PageReader::ReadChecked(std::span<char> buffer) {
    const off_t left = size_ - reread_;
    if (left == 0) {
        char more = 0;
        const FileResult<std::size_t> got = input_.Read({&more, 1});
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got != 0) {
            return Failure(ChangedWhileReadMessage(input_.Name()));
        }
        return 0;
    }
    const FileResult<std::size_t> got = input_.Read(
        buffer.first(static_cast<std::size_t>(std::min<off_t>(left, std::ssize(buffer)))));
    if (!got) {
        return std::unexpected(got.error());
    }
    if (*got == 0) {
        return Failure(ChangedWhileReadMessage(input_.Name()));
    }
    reread_ += static_cast<off_t>(*got);
    return *got;
}

FileResult<std::string_view> PageReader::NextRaw() {
    if (first_) {
        const std::string_view piece(buffer_.get(), *first_);
        given_ += *first_;
        first_.reset();
        return piece;
    }
    // Past a first full piece, a file is read ahead on another thread; a pipe is not, as its
    // read could wait on for ever should the program stop early.
    if (!ahead_ && given_ >= kReadBytes && (spool_ || input_.Rereadable())) {
        ahead_ = std::make_unique<ReadAhead>(
            [this](std::span<char> buffer) { return ReadPiece(buffer); }, kReadBytes);
    }
    if (ahead_) {
        return ahead_->Next();
    }
    const FileResult<std::size_t> got = ReadPiece({buffer_.get(), kReadBytes});
    if (!got) {
        return std::unexpected(got.error());
    }
    given_ += *got;
    return std::string_view(buffer_.get(), *got);
}

FileResult<std::string_view> PageReader::Next() {
    FileResult<std::string_view> raw = NextRaw();
    if (!raw || !utf16_) {
        // Exact mode found any zero byte on its first reading, but the file may have changed
        // since; checked as read, these very bytes went through the detector.
        if (raw && !checkAsRead_ && std::memchr(raw->data(), 0, raw->size()) != nullptr) {
            return Failure(NotTextFileMessage(input_.Name()));
        }
        return raw;
    }
    std::string_view piece = *raw;
    const std::size_t mark = std::min(markLeft_, piece.size());
    piece.remove_prefix(mark);
    markLeft_ -= mark;
    utf8_.clear();
    if (!utf16_->Feed(piece, &utf8_) || (raw->empty() && !utf16_->Finish())) {
        return Failure(utf16_->fault() == Utf16Transcoder::Fault::ZeroCharacter
                           ? ZeroCharacterMessage(input_.Name())
                           : NotUtf16TextMessage(input_.Name()));
    }
    if (raw->empty()) {
        return std::string_view();
    }
    // A piece may end inside a character; the next one completes it.
    return utf8_.empty() ? Next() : FileResult<std::string_view>(std::string_view(utf8_));
}

}  // namespace tarnwick
