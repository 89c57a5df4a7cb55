/*
 * Checks that RetryingInterrupted repeats a call that a signal cut short and hands back any other
 * failure after one try, with errno intact.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "fileio/interrupted_call.h"

namespace tarnwick {
namespace {

// A real interruption: a read on an empty pipe, a signal whose handler does not restart calls,
// then the data.
TEST(RetryingInterrupted, ReadsOnAfterASignal) {
    // Zeroed, so sa_flags is 0. With SA_RESTART the kernel would resume the read itself and the
    // lambda would run once.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);  // no SA_RESTART
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Taken here because inside the lambda pthread_self() would name the other thread.
    const pthread_t reader = ::pthread_self();
    std::thread other([&] {
        // The first pause lets the reader block in read; the second keeps the pipe empty until the
        // signal has broken that read off.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(fds[1], "x", 1), 1);
    });
    int calls = 0;
    char byte = 0;
    const ssize_t got = RetryingInterrupted([&] {
        ++calls;
        return ::read(fds[0], &byte, 1);
    });
    other.join();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_GE(calls, 2);
    ::close(fds[0]);
    ::close(fds[1]);
    ::sigaction(SIGUSR1, &old, nullptr);
}

TEST(RetryingInterrupted, GivesOtherFailuresAtOnce) {
    int calls = 0;
    const ssize_t got = RetryingInterrupted([&]() -> ssize_t {
        ++calls;
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(got, -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tarnwick
