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

} // namespace torrc
