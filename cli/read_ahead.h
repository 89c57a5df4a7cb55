#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "fileio/file_error.h"

namespace tarnwick {

// Reads a file on a thread of its own a few pieces ahead of the converter, so that reading the
// next pieces overlaps converting this one. Only for what a read cannot keep waiting on (a
// regular file, a spool): the destructor waits for the read under way.
class ReadAhead {
  public:
    using Read = std::function<FileResult<std::size_t>(std::span<char>)>;

    ReadAhead(Read read, std::size_t pieceBytes, std::size_t pieces = 4);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece as `read` gave it, valid until the next call; empty at the end. A failure
    // comes in its place, after the pieces read before it.
    FileResult<std::string_view> Next();

  private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::optional<FileError> failure;
    };

    void Run();

    Read read_;
    std::size_t pieceBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> ready_;     // read, in order
    std::vector<Piece> free_;     // to read into
    std::optional<Piece> given_;  // the one Next gave last
    bool ended_ = false;          // the end or a failure was read: the thread is done
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tarnwick
