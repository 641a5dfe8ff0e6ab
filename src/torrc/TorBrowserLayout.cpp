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

// Names converted as every other text: a narrow path would bring the C++
// library's locale conversions into the Windows program.
fs::path named(std::string_view name)
{
    return platform::pathFromUtf8(std::string(name));
}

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
        if (!folder.has_filename() || !sameName(folder.filename(), name))
            return std::nullopt;
        if (name != kFoldersAboveTorrc.back())
            folder = folder.parent_path();
    }
    TorBrowserLayout layout;
    layout.browserFolder = folder;
    layout.torLibraries = folder / "TorBrowser" / "Tor";
#ifdef _WIN32
    layout.torProgram = layout.torLibraries / "tor.exe";
#else
    layout.torProgram = layout.torLibraries / "tor";
#endif
    layout.defaults = dataFolder / "torrc-defaults";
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
    for (auto name = kFoldersAboveTorrc.rbegin(); name != kFoldersAboveTorrc.rend(); ++name)
        folder += kSeparator + std::string(*name);
    return folder;
}

fs::path consensusFile(const fs::path& dataFolder)
{
    return dataFolder / named("cached-microdesc-consensus");
}

std::vector<fs::path> geoipPlaces(const fs::path& dataFolder)
{
    const auto geoip = named("geoip");
    return {dataFolder / geoip, dataFolder.parent_path().parent_path() / named("Tor") / geoip};
}

} // namespace torrc
