#include "SessionBus.h"
#include "platform/Platform.h"

#include <cstdio>

#include <fcntl.h>

// Opens each path it is given the way Start opens the browser, so that a
// tracer can watch what that starts. It first changes its own state as the
// program does: no session bus for itself, and a file left open as a library
// may leave one, which the browser is not to inherit.
int main(int argc, char* argv[])
{
    avoidStartingASessionBus();
    if (::open("/dev/null", O_RDONLY) < 0)
        std::perror("launch_probe: /dev/null");
    for (int i = 1; i < argc; ++i) {
        if (const auto failure = platform::openWithShell(platform::pathFromUtf8(argv[i]))) {
            std::fprintf(stderr, "launch_probe: %s\n", failure->text.c_str());
            return 1;
        }
    }
    return 0;
}
