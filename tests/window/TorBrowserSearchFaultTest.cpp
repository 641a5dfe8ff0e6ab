// Which files make a Tor Browser, and which picked file lies in one.
#include "window/TorBrowserSearch.h"

#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kBrowser = "firefox.exe";
#else
constexpr const char* kBrowser = "start-tor-browser";

// The archive holds both; its own desktop entry starts the launcher.
TEST(TorBrowserSearch, TakesTheLauncherOverTheBrowserBesideIt)
{
    const testing_support::TempDir dir;
    fs::create_directories(dir / "Browser" / "TorBrowser" / "Data" / "Tor");
    for (const char* name : {"firefox", "start-tor-browser"})
        testing_support::writeBytes(dir / "Browser" / name, "browser");
    testing_support::writeBytes(dir / "Browser" / "TorBrowser" / "Data" / "Tor" / "torrc", "");
    const auto found = window::torBrowserIn(dir.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->executable, (dir / "Browser" / "start-tor-browser").string());
}
#endif

// Only the browser in its Browser folder, or torrc in its own place, names
// the Tor Browser around it.
TEST(TorBrowserSearch, NamesTheTorBrowserOfItsOwnFilesOnly)
{
    struct Case {
        std::string file;
        std::string folder; // "": none
    };
    const Case cases[] = {
        {std::string("/tb/Browser/") + kBrowser, "/tb"},
        {"/tb/Browser/TorBrowser/Data/Tor/torrc", "/tb"},
        {std::string("/tb/Other/") + kBrowser, ""},
        {std::string("/tb/") + kBrowser, ""},
        {"/tb/Browser/TorBrowser/Data/Tor/torrc-defaults", ""},
        {"/tb/Browser/TorBrowser/Data/Tor/geoip", ""},
    };
    for (const auto& c : cases) {
        const auto folder = window::torBrowserHolding(platform::pathFromUtf8(c.file));
        EXPECT_EQ(folder ? platform::utf8FromPath(*folder) : "", c.folder) << c.file;
    }
}

} // namespace
