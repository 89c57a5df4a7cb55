#include "cli/write_behind.h"

#include <utility>

namespace tarnwick {

WriteBehind::WriteBehind(Write write, std::size_t buffers)
    : write_(std::move(write)), spare_(buffers > 1 ? buffers - 1 : 1) {}

WriteBehind::~WriteBehind() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

FileResult<> WriteBehind::Flush() {
    if (filling_.empty()) {
        return {};
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || spare_ > 0 || !free_.empty(); });
    if (failure_) {
        return std::unexpected(*failure_);
    }
    full_.push_back(std::move(filling_));
    if (!free_.empty()) {
        filling_ = std::move(free_.back());
        free_.pop_back();
    } else {
        --spare_;
        filling_ = std::string();
    }
    filling_.clear();
    lock.unlock();
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    } else {
        changed_.notify_all();
    }
    return {};
}

FileResult<> WriteBehind::Finish() {
    if (!thread_.joinable()) {
        // Never handed on: written here, without a thread.
        FileResult<> written = filling_.empty() ? FileResult<>() : write_(filling_);
        filling_.clear();
        return written;
    }
    if (FileResult<> flushed = Flush(); !flushed) {
        return flushed;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || full_.empty(); });
    if (failure_) {
        return std::unexpected(*failure_);
    }
    return {};
}

void WriteBehind::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !full_.empty() || stop_; });
        if (full_.empty() || failure_) {
            return;
        }
        // Only this thread takes buffers off full_, so the front stays put while unlocked.
        const std::string& bytes = full_.front();
        lock.unlock();
        FileResult<> written = write_(bytes);
        lock.lock();
        if (!written) {
            failure_ = written.error();
        }
        free_.push_back(std::move(full_.front()));
        full_.pop_front();
        changed_.notify_all();
    }
}

}  // namespace tarnwick
