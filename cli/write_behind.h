#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fileio/file_error.h"

namespace tarnwick {

// Writes the script on a thread of its own while the next pieces are converted: a few buffers
// in turn, one being filled while those before it wait or are being written, so that a moment's
// delay on either side does not hold up the other. Each buffer goes through `write` whole, in
// order, one at a time; after a failure nothing more is written and each call gives that
// failure. The thread starts with the first Flush, so that a short script is written without one.
class WriteBehind {
  public:
    using Write = std::function<FileResult<>(std::string_view)>;

    explicit WriteBehind(Write write, std::size_t buffers = 4);
    ~WriteBehind();  // waits for the write under way, if any; what is left is not written
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The buffer to append to; Flush hands it on and gives an empty one.
    std::string& Buffer() { return filling_; }

    // Hands the buffer to the thread, once one is free to take its place.
    FileResult<> Flush();

    // Writes what is left and waits for every write; the first failure, if any.
    FileResult<> Finish();

  private:
    void Run();

    Write write_;
    std::string filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> full_;   // to be written, the first one perhaps being written now
    std::vector<std::string> free_;  // written, kept for their memory
    std::size_t spare_;              // buffers that may still be made
    bool stop_ = false;
    std::optional<FileError> failure_;
    std::thread thread_;
};

}  // namespace tarnwick
