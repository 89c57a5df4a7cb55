#include "fileio/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace tarnwick::ending_signals {
namespace {

// Every catchable signal whose default action ends the program; the real-time ones besides.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                           SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                           SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                           SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Raised by a fault of the program's own: returning would only run the faulting instruction
// again. Sent with kill, the same signal may wait.
bool IsFault(int signal, const siginfo_t* info) {
    const bool faultSignal = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                             signal == SIGILL || signal == SIGTRAP || signal == SIGSYS;
    return faultSignal && info != nullptr && info->si_code > 0;
}

// Shared with the handler, which may run on any thread: lock-free atomics only, and the name's
// bytes written before `kept` is set.
std::atomic<int> deferrals{0};
std::atomic<int> caught{0};
std::atomic<int> kept{0};
int keptFolder = -1;
char keptName[256] = {};

static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: the handler calls it too.
void RemoveKeptNameAndEnd(int signal) {
    if (kept.exchange(0) != 0) {
        ::unlinkat(keptFolder, keptName, 0);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t just;
    ::sigemptyset(&just);
    ::sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
}

void Handle(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    if (IsFault(signal, info) || deferrals.load() == 0) {
        RemoveKeptNameAndEnd(signal);
    }
    int none = 0;
    caught.compare_exchange_strong(none, signal);
    // The last Deferral may have gone between the two looks, without seeing this signal.
    if (deferrals.load() == 0) {
        RemoveKeptNameAndEnd(caught.load());
    }
    errno = saved;
}

void InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto install = [](int signal) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL) {
                return;
            }
            struct sigaction action {};
            action.sa_sigaction = Handle;
            action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        };
        for (const int signal : kEnding) {
            install(signal);
        }
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            install(signal);
        }
    });
}

}  // namespace

Deferral::Deferral() {
    InstallOnce();
    deferrals.fetch_add(1);
}

Deferral::~Deferral() {
    if (deferrals.fetch_sub(1) == 1 && caught.load() != 0) {
        RemoveKeptNameAndEnd(caught.load());
    }
}

bool Caught() {
    return caught.load() != 0;
}

bool KeepName(int folder, const std::string& name) {
    if (name.size() >= sizeof keptName) {
        return false;
    }
    kept.store(0);
    keptFolder = folder;
    std::memcpy(keptName, name.c_str(), name.size() + 1);
    kept.store(1);
    return true;
}

void ForgetName() {
    kept.store(0);
}

}  // namespace tarnwick::ending_signals
