#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

// A broken promise ends the run: libFuzzer then keeps the input that broke it.
inline void check(bool kept, const char* promise)
{
    if (kept)
        return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

} // namespace fuzz_support
