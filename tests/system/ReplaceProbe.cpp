#include "platform/Platform.h"

#include <cstdio>

// Replaces the file it is given the way every save does, so that a tracer
// can watch the calls that make the new content last.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: replace_probe FILE CONTENT\n");
        return 2;
    }
    if (const auto failure = platform::replaceFile(platform::pathFromUtf8(argv[1]), argv[2])) {
        std::fprintf(stderr, "replace_probe: %s\n", failure->text.c_str());
        return 1;
    }
    return 0;
}
