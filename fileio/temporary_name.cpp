/*
 * Removes a temporary file when a signal ends the program. Make installs the handlers once, runs
 * the caller's function with the signals blocked and records the name; RemoveAndEnd unlinks that
 * name and raises the signal again. The folder descriptor is stored as given, so it must stay open
 * until Forget.
 */
#include "fileio/temporary_name.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace tarnwick::temporary_name {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so plain data written before `kept` is set.
volatile std::sig_atomic_t kept = 0;
int keptFolder = -1;
char keptName[256] = {};

void RemoveAndEnd(int signal) {
    if (kept != 0) {
        ::unlinkat(keptFolder, keptName, 0);
    }
    // SA_RESETHAND has put the default back, and SA_NODEFER lets this signal through at once.
    ::raise(signal);
}

void InstallOnce() {
    static const bool installed = [] {
        for (const int signal : kSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = RemoveAndEnd;
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace

bool Make(int folder, const std::string& name, const std::function<bool()>& make) {
    // A name of 255 bytes still fits with its closing zero; a longer one is made without this
    // protection.
    if (name.size() >= sizeof keptName) {
        return make();
    }
    InstallOnce();
    sigset_t held;
    sigset_t before;
    ::sigemptyset(&held);
    for (const int signal : kSignals) {
        ::sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    const bool made = make();
    if (made) {
        kept = 0;
        keptFolder = folder;
        std::memcpy(keptName, name.c_str(), name.size() + 1);
        // Keeps the compiler from moving the writes of folder and name past kept = 1, where the
        // handler could see them unfinished.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        kept = 1;
    }
    const int saved = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return made;
}

// After a rename, a handler that still saw kept set could unlink a later file of the same name.
void Forget() {
    kept = 0;
}

}  // namespace tarnwick::temporary_name
