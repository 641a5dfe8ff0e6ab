/*
 * Derives the places of a Tor Browser's files from one known path, in either direction: from torrc
 * up to the Browser folder, or from an install folder down. Both directions share one list of
 * folder names, so they agree on the layout. Only names are compared and joined; whether a file
 * exists is left to the caller.
 */
#include "torrc/TorBrowserLayout.h"

#include "platform/Platform.h"
#include "text/Ascii.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace torrc {

namespace fs = std::filesystem;

namespace {

// From torrc's folder up to the Browser folder.
constexpr std::array<std::string_view, 4> kFoldersAboveTorrc = {"Tor", "Data", "TorBrowser", "Browser"};

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool sameName(const fs::path& name, std::string_view expected)
{
    return text::equalIgnoringAsciiCase(platform::utf8FromPath(name), expected);
}

} // namespace

std::optional<TorBrowserLayout> torBrowserLayoutOf(const fs::path& torrc)
{
    fs::path folder = torrc.parent_path();
    const fs::path dataFolder = folder;
    for (const auto name : kFoldersAboveTorrc) {
        // A path that runs out of folders, as at the root, is no Tor Browser.
        if (!folder.has_filename() || !sameName(folder.filename(), name))
            return std::nullopt;
        // The last name is matched but not left: for "/x/Browser/TorBrowser/Data/Tor/torrc" the
        // loop ends with "/x/Browser".
        if (name != kFoldersAboveTorrc.back())
            folder = folder.parent_path();
    }
    TorBrowserLayout layout;
    layout.browserFolder = folder;
    layout.torLibraries = folder / platform::builtInName("TorBrowser") / platform::builtInName("Tor");
#ifdef _WIN32
    layout.torProgram = layout.torLibraries / platform::builtInName("tor.exe");
#else
    layout.torProgram = layout.torLibraries / platform::builtInName("tor");
#endif
    layout.defaults = dataFolder / platform::builtInName("torrc-defaults");
    layout.dataFolder = dataFolder;
    return layout;
}

std::string browserFolderIn(std::string_view installFolder)
{
    return std::string(installFolder) + kSeparator + std::string(kFoldersAboveTorrc.back());
}

std::string dataFolderIn(std::string_view installFolder)
{
    std::string folder(installFolder);
    // Walked backwards, as the list runs upwards: "/x" becomes "/x/Browser/TorBrowser/Data/Tor"
    // with '/' as separator.
    for (auto name = kFoldersAboveTorrc.rbegin(); name != kFoldersAboveTorrc.rend(); ++name)
        folder += kSeparator + std::string(*name);
    return folder;
}

fs::path consensusFile(const fs::path& dataFolder)
{
    return dataFolder / platform::builtInName("cached-microdesc-consensus");
}

std::vector<fs::path> geoipPlaces(const fs::path& dataFolder)
{
    const auto geoip = platform::builtInName("geoip");
    // Two levels above ".../TorBrowser/Data/Tor" is ".../TorBrowser", whose own "Tor" folder is
    // the second place.
    return {dataFolder / geoip, dataFolder.parent_path().parent_path() / platform::builtInName("Tor") / geoip};
}

} // namespace torrc
