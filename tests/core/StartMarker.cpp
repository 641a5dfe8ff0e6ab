#include "platform/Platform.h"

// Started through the shell by the tests: leaves a file "started" beside
// itself that holds its own folder, so a test sees which copy ran.
int main()
{
    const auto folder = platform::executableFolder();
    return platform::replaceFile(folder / "started", platform::utf8FromPath(folder)) ? 1 : 0;
}
