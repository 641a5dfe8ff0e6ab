/*
 * Lists candidate folders, checks one for its browser and torrc, and maps a file back to its Tor
 * Browser folder. usualTorBrowserPlaces only builds paths, so a place it returns need not exist;
 * torBrowserIn looks on disk and decides whether a folder qualifies. torBrowserHolding goes the
 * other way, from file to folder, and shares kBrowserNames with torBrowserIn so that both go by
 * the same browser names.
 */
#include "window/TorBrowserSearch.h"

#include "platform/Platform.h"
#include "torrc/TorBrowserLayout.h"

#include <algorithm>

namespace window {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* kBrowserNames[] = {"firefox.exe"};
#else
// The launcher first: it is what the archive's own desktop entry starts.
constexpr const char* kBrowserNames[] = {"start-tor-browser", "firefox"};
#endif

fs::path named(const char* name)
{
    return platform::pathFromUtf8(name);
}

bool holdsFile(const fs::path& folder, const fs::path& name)
{
    const auto files = platform::regularFilesIn(folder);
    return std::any_of(files.begin(), files.end(), [&](const fs::path& file) { return file.filename() == name; });
}

} // namespace

std::vector<fs::path> usualTorBrowserPlaces(const platform::UserFolders& folders)
{
    std::vector<fs::path> places;
#ifdef _WIN32
    for (const auto& folder : {folders.desktop, folders.localAppData, folders.programFiles}) {
        // An empty folder would leave the relative path "Tor Browser", which resolves against the
        // current directory.
        if (!folder.empty())
            places.push_back(folder / named("Tor Browser"));
    }
#else
    if (folders.home.empty())
        return places;
    for (const char* place : {"tor-browser", "Desktop/tor-browser", "Downloads/tor-browser",
             ".local/share/torbrowser/tbb/x86_64/tor-browser",
             ".var/app/com.github.micahflee.torbrowser-launcher/data/torbrowser/tbb/x86_64/tor-browser"})
        places.push_back(folders.home / named(place));
#endif
    return places;
}

std::optional<TorBrowserFiles> torBrowserIn(const fs::path& folder)
{
    const fs::path browser = folder / named("Browser");
    const fs::path data = browser / named("TorBrowser") / named("Data") / named("Tor");
    if (!platform::isFolder(browser) || !holdsFile(data, named("torrc"))
        || !platform::linksTrusted(data / named("torrc")))
        return std::nullopt;
    // The first name that is present and passes the link check wins, so where two names are
    // listed, a start-tor-browser that fails either test still leaves firefox to be tried.
    for (const char* name : kBrowserNames) {
        if (holdsFile(browser, named(name)) && platform::linksTrusted(browser / named(name)))
            return TorBrowserFiles{platform::utf8FromPath(browser / named(name)),
                platform::utf8FromPath(data / named("torrc"))};
    }
    return std::nullopt;
}

std::optional<fs::path> torBrowserHolding(const fs::path& file)
{
    // A file not named torrc goes on to the browser test even when a layout is found.
    if (const auto layout = torrc::torBrowserLayoutOf(file); layout && file.filename() == named("torrc"))
        return layout->browserFolder.parent_path();
    const fs::path browser = file.parent_path();
    const bool isBrowser = std::any_of(std::begin(kBrowserNames), std::end(kBrowserNames),
        [&](const char* name) { return file.filename() == named(name); });
    // With firefox among the names, /opt/tor-browser/Browser/firefox gives /opt/tor-browser, while
    // /usr/bin/firefox is refused because its folder is not Browser.
    if (!isBrowser || browser.filename() != named("Browser"))
        return std::nullopt;
    return browser.parent_path();
}

} // namespace window
