#pragma once

#include <QString>

#include <cstddef>

namespace tarnwick {

// Large pieces keep the number of system calls small; both buffers stay a few MiB at most.
inline constexpr std::size_t kReadBytes = 1 << 20;
inline constexpr std::size_t kFlushBytes = 1 << 20;

// Prints the message, as the window would show it, on standard error and gives exit status 1.
int Report(const QString& message);

}  // namespace tarnwick
