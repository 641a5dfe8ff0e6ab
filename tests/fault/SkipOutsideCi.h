#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

// A fault test that cannot run here (no root, no private tmpfs) is skipped
// on a developer's machine, but fails in CI (CI=true): CTest counts a skip
// as a pass, and an image that lost root would drop the coverage unseen.
#define QUELLMARK_SKIP_OUTSIDE_CI(why)                                                      \
    do {                                                                                    \
        if (const char* ci = std::getenv("CI"); ci && std::string_view(ci) == "true")      \
            FAIL() << "cannot run in CI: " << why;                                          \
        GTEST_SKIP() << why;                                                                \
    } while (false)
