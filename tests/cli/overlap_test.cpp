/*
 * Runs the writer and the reader on lambdas in place of files, so that order, thread and failures
 * can be set and seen. A script is filled through Buffer, handed on by Flush and closed by Finish,
 * and what was written is looked at only after Finish or a reported failure. When reading, the
 * lambda fills the given span and returns a count, 0 at the end, and Next gives out the pieces.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "cli/read_ahead.h"
#include "cli/write_behind.h"
#include "fileio/file_error.h"

// The threads that read ahead of the converter and write behind it: every byte in its order,
// a failure where it happened and nothing after it.
namespace tarnwick {
namespace {

TEST(WriteBehind, WritesEveryBufferInOrderOnItsThread) {
    std::string written;
    std::vector<std::thread::id> writers;
    WriteBehind script([&](std::string_view bytes) {
        written += bytes;
        writers.push_back(std::this_thread::get_id());
        return FileResult<>();
    });
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string piece = std::to_string(i) + ",";
        // Appending gives the expected text only if each Flush leaves an empty buffer behind;
        // otherwise earlier pieces would be written twice.
        script.Buffer() += piece;
        expected += piece;
        ASSERT_TRUE(script.Flush());
    }
    script.Buffer() += "end";
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(written, expected + "end");
    ASSERT_FALSE(writers.empty());
    for (const auto id : writers) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(WriteBehind, AShortScriptIsWrittenWithoutAThread) {
    std::vector<std::thread::id> writers;
    WriteBehind script([&](std::string_view) {
        writers.push_back(std::this_thread::get_id());
        return FileResult<>();
    });
    script.Buffer() = "short";
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(writers, std::vector{std::this_thread::get_id()});
}

// The failure comes back from a later Flush or from Finish, and nothing is written after it.
TEST(WriteBehind, StopsAtTheFirstFailure) {
    std::atomic<int> calls = 0;
    WriteBehind script([&](std::string_view bytes) -> FileResult<> {
        ++calls;
        if (bytes == "3") {
            return Failure("disk full");
        }
        return {};
    });
    FileResult<> done;
    for (int i = 0; i < 50 && done; ++i) {
        script.Buffer() = std::to_string(i);
        done = script.Flush();
    }
    if (done) {
        done = script.Finish();
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "disk full");
    // Pieces 0, 1, 2 and the failing 3 make four calls, which also needs each flushed buffer to
    // arrive as a call of its own.
    EXPECT_EQ(calls.load(), 4);
    EXPECT_FALSE(script.Finish());
}

TEST(ReadAhead, GivesEveryPieceInOrderThenTheEndAgain) {
    const std::string file = [] {
        std::string bytes;
        for (int i = 0; i < 10000; ++i) {
            bytes += std::to_string(i) + "\n";
        }
        return bytes;
    }();
    std::size_t at = 0;
    ReadAhead ahead(
        [&](std::span<char> buffer) {
            // Once all the text is copied, file.size() - at is 0, so n is 0 and that read reports
            // the end.
            const std::size_t n = std::min(buffer.size(), file.size() - at);
            file.copy(buffer.data(), n, at);
            at += n;
            return FileResult<std::size_t>(n);
        },
        1000);
    std::string read;
    for (;;) {
        const FileResult<std::string_view> piece = ahead.Next();
        ASSERT_TRUE(piece);
        if (piece->empty()) {
            break;
        }
        read += *piece;
    }
    EXPECT_EQ(read, file);
    EXPECT_EQ(ahead.Next().value(), "");
}

TEST(ReadAhead, GivesAFailureAfterThePiecesBeforeIt) {
    int reads = 0;
    ReadAhead ahead(
        [&](std::span<char> buffer) -> FileResult<std::size_t> {
            if (++reads == 3) {
                return Failure("unreadable");
            }
            // One byte in a buffer that may hold more is a short read, not the end, so the first
            // two calls give one x each.
            buffer[0] = 'x';
            return 1;
        },
        16);
    EXPECT_EQ(ahead.Next().value(), "x");
    EXPECT_EQ(ahead.Next().value(), "x");
    for (int i = 0; i < 2; ++i) {
        const FileResult<std::string_view> failed = ahead.Next();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, "unreadable");
    }
    // Two good reads and the failing one: asking again after the failure repeats it without
    // another read.
    EXPECT_EQ(reads, 3);
}

}  // namespace
}  // namespace tarnwick
