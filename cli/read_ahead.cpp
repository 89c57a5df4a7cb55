#include "cli/read_ahead.h"

#include <utility>

namespace tarnwick {

ReadAhead::ReadAhead(Read read, std::size_t pieceBytes, std::size_t pieces)
    : read_(std::move(read)), pieceBytes_(pieceBytes) {
    for (std::size_t i = 0; i < pieces; ++i) {
        free_.push_back(Piece{std::unique_ptr<char[]>(new char[pieceBytes_]), 0, std::nullopt});
    }
    thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

FileResult<std::string_view> ReadAhead::Next() {
    std::unique_lock lock(mutex_);
    if (given_) {
        if (given_->failure || (given_->size == 0)) {
            // The end stays the end, a failure that failure.
            if (given_->failure) {
                return std::unexpected(*given_->failure);
            }
            return std::string_view();
        }
        free_.push_back(*std::move(given_));
        given_.reset();
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !ready_.empty(); });
    given_ = std::move(ready_.front());
    ready_.pop_front();
    if (given_->failure) {
        return std::unexpected(*given_->failure);
    }
    return std::string_view(given_->bytes.get(), given_->size);
}

void ReadAhead::Run() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
        changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
        if (stop_) {
            return;
        }
        Piece piece = std::move(free_.back());
        free_.pop_back();
        lock.unlock();
        piece.size = 0;
        piece.failure.reset();
        const FileResult<std::size_t> got = read_({piece.bytes.get(), pieceBytes_});
        if (got) {
            piece.size = *got;
        } else {
            piece.failure = got.error();
        }
        lock.lock();
        ended_ = !got || *got == 0;
        ready_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

}  // namespace tarnwick
