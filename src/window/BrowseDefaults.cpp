#include "window/MainForm.h"

#include "torrc/TorBrowserLayout.h"

#include <cstdlib>
#include <string>

namespace window {

#ifdef _WIN32

BrowseDefault executableBrowseDefault()
{
    return {torrc::browserFolderIn(torrc::kUsualInstallFolder), "firefox.exe"};
}

BrowseDefault configurationBrowseDefault()
{
    return {torrc::dataFolderIn(torrc::kUsualInstallFolder), "torrc"};
}

#else

namespace {

// As the toolkits do it: HOME, or the root when it is unset or empty.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

std::string installFolder()
{
    return homeFolder() + "/" + std::string(torrc::kUsualInstallFolder);
}

} // namespace

// The archive's launcher stands for firefox.exe.
BrowseDefault executableBrowseDefault()
{
    return {torrc::browserFolderIn(installFolder()), "start-tor-browser"};
}

BrowseDefault configurationBrowseDefault()
{
    return {torrc::dataFolderIn(installFolder()), "torrc"};
}

#endif

} // namespace window
