#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Exact mode reads the page twice, not into memory: a 200 MB page stays far below 64 MB of
// peak memory, from a file and from a pipe, and an endless device stops at its first zero byte.
namespace {

constexpr long kLimitKb = 64 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct ShellRun {
    int exitCode = -1;
    long peakKb = 0;
};

// Runs the converter through the shell (for the pipe) and gives the peak memory of the tree.
ShellRun RunShell(const std::string& command) {
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ShellRun run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.peakKb = usage.ru_maxrss;
    return run;
}

TEST(ExactMemory, StaysBoundedOnA200MbPage) {
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizer's own memory hides the converter's";
    }
    char dir[] = "/tmp/tarnwick-memory-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string page = std::string(dir) + "/page.html";
    {
        FILE* file = std::fopen(page.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string line = "<p class=\"x\">\xe4\xb8\xad $x @y \\ </script> %> text</p>\n";
        std::string block;
        while (block.size() < (1 << 20)) {
            block += line;
        }
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size());
        }
        std::fclose(file);
    }
    const std::string convert = std::string(TARNWICK_CONVERT) + " --exact --form perl ";
    for (const std::string& command :
         {convert + page + " >/dev/null", "cat " + page + " | " + convert + ">/dev/null"}) {
        const ShellRun run = RunShell(command);
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_LT(run.peakKb, kLimitKb) << command;
    }
    const ShellRun zero = RunShell(convert + "/dev/zero 2>/dev/null");
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_LT(zero.peakKb, kLimitKb);
    std::remove(page.c_str());
    rmdir(dir);
}

}  // namespace
