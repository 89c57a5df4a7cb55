/*
 * Makes chosen system calls of the current process fail by building a small seccomp BPF program
 * and handing it to the kernel. The program loads the call number, compares it with the step's
 * numbers, for some steps tests an argument too, and ends in two returns, fail and then allow.
 * Jump offsets count the instructions skipped, so adding or removing one means recounting them.
 */
#include "support/io_faults.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace tarnwick {

bool InjectFailure(IoStep step, int errnum, int fd) {
#if defined(__x86_64__)
    std::vector<sock_filter> filter;
    const auto load = [&](std::size_t offset) {
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offset)));
    };
    const sock_filter fail =
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (errnum & SECCOMP_RET_DATA));
    const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    // Jumps to `fail` when the system call is one of the step's; the checks that follow it
    // decide, and lead to the end: allow.
    const auto calls = [&](std::initializer_list<int> numbers) {
        load(offsetof(seccomp_data, nr));
        // Counts the comparisons still to come: for write and pwrite64 the offsets are 1 and 0, so
        // either match lands just past the last comparison.
        __u8 left = static_cast<__u8>(numbers.size());
        for (const int number : numbers) {
            --left;
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number),
                                      static_cast<__u8>(left), 0));
        }
    };
    switch (step) {
        case IoStep::Read:
        case IoStep::Write:
            if (step == IoStep::Read) {
                calls({__NR_read});
            } else {
                calls({__NR_write, __NR_pwrite64});
            }
            // Skips three instructions: the argument load, its test and fail.
            filter.back().jf = 3;  // not one of them: allow
            load(offsetof(seccomp_data, args[0]));
            if (fd >= 0) {
                filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(fd), 0, 1));
            } else {
                filter.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1));
            }
            break;
        case IoStep::Create:
        case IoStep::CreateUnnamed: {
            calls({__NR_openat});
            filter.back().jf = 3;
            load(offsetof(seccomp_data, args[2]));
            // O_TMPFILE contains O_DIRECTORY, and BPF_JSET matches on any shared bit, so without
            // the mask opening a plain directory would fail too.
            const __u32 flags = step == IoStep::Create ? O_CREAT | (O_TMPFILE & ~O_DIRECTORY)
                                                       : O_TMPFILE & ~O_DIRECTORY;
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flags, 0, 1));
            break;
        }
        case IoStep::Sync:
            calls({__NR_fsync, __NR_fdatasync});
            filter.back().jt = 0;
            filter.back().jf = 1;
            break;
        case IoStep::Rename:
            calls({__NR_renameat, __NR_renameat2, __NR_linkat, __NR_rename, __NR_link});
            filter.back().jt = 0;
            filter.back().jf = 1;
            break;
    }
    filter.push_back(fail);
    filter.push_back(allow);
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // An unprivileged process may install a filter only once no_new_privs is set, hence the order.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    (void)step;
    (void)errnum;
    (void)fd;
    return false;
#endif
}

}  // namespace tarnwick
