#include "window/MainForm.h"

#include <cstdlib>
#include <string>

namespace window {

#ifdef _WIN32

BrowseDefault executableBrowseDefault()
{
    return {"C:\\Program Files\\Tor Browser\\Browser", "firefox.exe"};
}

BrowseDefault configurationBrowseDefault()
{
    return {"C:\\Program Files\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor", "torrc"};
}

#else

namespace {

// As the toolkits do it: HOME, or the root when it is unset or empty.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

} // namespace

// The archive unpacks to ~/tor-browser; its launcher stands for firefox.exe.
BrowseDefault executableBrowseDefault()
{
    return {homeFolder() + "/tor-browser/Browser", "start-tor-browser"};
}

BrowseDefault configurationBrowseDefault()
{
    return {homeFolder() + "/tor-browser/Browser/TorBrowser/Data/Tor", "torrc"};
}

#endif

} // namespace window
