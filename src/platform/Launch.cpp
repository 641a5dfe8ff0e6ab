// Which file may be started as the browser, alike on every system; the
// system's part is only what BrowserFile.h asks of it.
#include "platform/Launch.h"

#include "platform/BrowserFile.h"
#include "platform/FileRules.h"
#include "platform/Platform.h"
#include "platform/TypedPath.h"
#include "platform/WindowsPath.h"

namespace platform {

namespace fs = std::filesystem;

std::optional<Failure> unfitBrowser(const fs::path& path)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    const std::string shown = utf8FromPath(path);
    const std::string instead = chooseInstead(launch::kPick);
    // Any other name would be looked for in the current folder and PATH (on
    // Windows in App Paths too), and could start another browser than Tor
    // Browser's; the archive's launcher is what the user is to pick.
    if (!isFullPath(path))
        return Failure{isolated(shown) + ": not a full path" + instead};
#ifdef _WIN32
    if (windows_path::namesDevice(std::wstring_view(path.native())))
        return Failure{isolated(shown) + ": not a program" + instead};
#endif
    if (visible(shown) != shown)
        return Failure{isolated(shown) + ": the name holds control characters" + instead};
    const auto found = launch::examine(path);
    if (!found)
        return found.failure();
    switch (found.value()) {
    case launch::Found::Program: break;
    case launch::Found::Folder: return Failure{isolated(shown) + ": is a folder, not a program"};
    case launch::Found::NotProgram: return Failure{isolated(shown) + ": not a program" + instead};
    }
    return std::nullopt;
}

} // namespace platform
