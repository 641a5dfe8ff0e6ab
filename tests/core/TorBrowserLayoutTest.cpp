/*
 * Checks that the folders and files of a Tor Browser are worked out from the path of its torrc;
 * the paths here are made up, so the answer cannot hang on what is on disk.
 */
#include "torrc/TorBrowserLayout.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(TorBrowserLayout, FindsTheBrowserFolderAboveTorBrowsersOwnTorrc)
{
    const fs::path root = fs::path("tb") / "Browser";
    const auto layout = torrc::torBrowserLayoutOf(root / "TorBrowser" / "Data" / "Tor" / "torrc");
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->browserFolder, root);
    EXPECT_EQ(layout->torLibraries, root / "TorBrowser" / "Tor");
    EXPECT_EQ(layout->torProgram.parent_path(), layout->torLibraries);
    EXPECT_EQ(layout->defaults, root / "TorBrowser" / "Data" / "Tor" / "torrc-defaults");
    EXPECT_EQ(layout->dataFolder, root / "TorBrowser" / "Data" / "Tor");
}

TEST(TorBrowserLayout, KnowsNoLayoutForATorrcElsewhere)
{
    // Each path breaks the tail Browser/TorBrowser/Data/Tor/torrc in one way: too short, another
    // folder name, or a folder too deep.
    for (const char* path : {"torrc", "Tor/torrc", "Data/Tor/torrc", "x/TorBrowser/Data/Tor/torrc",
             "Browser/TorBrowser/Data/Tor2/torrc", "Browser/TorBrowser/Data/Tor/sub/torrc"})
        EXPECT_FALSE(torrc::torBrowserLayoutOf(path).has_value()) << path;
    // Folder names compare in any case.
    EXPECT_TRUE(torrc::torBrowserLayoutOf("BROWSER/torbrowser/data/TOR/torrc").has_value());
}

} // namespace
