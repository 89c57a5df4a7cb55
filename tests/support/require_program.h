#pragma once

#include <gtest/gtest.h>

#include "support/runtimes.h"

// Skips the test where the program is missing, and fails it under CI.
#define TARNWICK_REQUIRE_PROGRAM(program)                                                 \
    if (const std::optional<std::string> missing = ::tarnwick::MissingProgram(program)) { \
        if (::tarnwick::MissingProgramFails()) {                                          \
            FAIL() << *missing << " (CI needs every runtime)";                            \
        }                                                                                 \
        GTEST_SKIP() << *missing;                                                         \
    }
