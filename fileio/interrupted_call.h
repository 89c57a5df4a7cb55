#pragma once

#include <sys/types.h>

#include <cerrno>

namespace tarnwick {

// Runs a read(2) or write(2) again for as long as a signal interrupts it before any byte moves.
template <class SystemCall>
ssize_t RetryingInterrupted(SystemCall call) {
    ssize_t result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace tarnwick
