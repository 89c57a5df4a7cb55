// with_failure STEP ERRNUM FD PROGRAM [ARGUMENT...]: runs the program with the failure injected
// (STEP is an IoStep's number). Injected from a QProcess child modifier instead, it crashed the
// sanitizer build's test process itself; here it runs in a process of its own.
#include <unistd.h>

#include <cstdlib>

#include "support/io_faults.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        return 125;
    }
    const auto step = static_cast<tarnwick::IoStep>(std::atoi(argv[1]));
    if (!tarnwick::InjectFailure(step, std::atoi(argv[2]), std::atoi(argv[3]))) {
        return 126;
    }
    ::execv(argv[4], argv + 4);
    return 127;
}
