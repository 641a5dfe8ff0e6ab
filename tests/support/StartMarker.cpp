#include "platform/Platform.h"

#include <filesystem>

// Started by the tests: leaves a file "started" beside itself that holds its
// own folder, so a test sees which copy ran, and before it "working-folder",
// the folder it was started in.
int main()
{
    const auto folder = platform::executableFolder();
    if (platform::replaceFile(folder / "working-folder", platform::utf8FromPath(std::filesystem::current_path())))
        return 1;
    return platform::replaceFile(folder / "started", platform::utf8FromPath(folder)) ? 1 : 0;
}
