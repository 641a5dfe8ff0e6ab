#include "platform/Platform.h"

#include <cstdio>

// Opens each path it is given the way Start opens the browser, so that a
// tracer can watch what that starts.
int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (const auto failure = platform::openWithShell(platform::pathFromUtf8(argv[i]))) {
            std::fprintf(stderr, "launch_probe: %s\n", failure->text.c_str());
            return 1;
        }
    }
    return 0;
}
