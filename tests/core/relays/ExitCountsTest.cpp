/*
 * Checks how exit relays are counted by country, from the two parsed texts up to the files found
 * around a torrc. The first tests parse a consensus and a geoip table in memory and pass them to
 * countExits. Later ones lay out a TorBrowser folder, write its files and call readExitCounts,
 * which reports Counted, NotFound or Unreadable with a problem text. The rest check the parts of
 * that search: reading the GeoIPFile option, listing the candidate paths, and telling network and
 * device paths by their form.
 */
#include "relays/ExitCounts.h"
#include "relays/GeoipLocation.h"
#include "relays/NetworkPath.h"

#include "platform/Platform.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using relays::ExitCounts;
using State = relays::ExitCounts::State;
using testing_support::fixture;
using testing_support::TempDir;
using testing_support::writeBytes;

constexpr std::string_view kConsensusFile = "cached-microdesc-consensus";

// The footer line is needed: without it the parser takes the text for one cut short and refuses
// it.
std::string consensusOf(std::string_view relays)
{
    return "network-status-version 3 microdesc\n"
           "valid-after 2026-12-15 10:00:00\n"
           + std::string(relays) + "directory-footer\n";
}

// Uses EXPECT, since ASSERT can only stand in a function that returns void. The return of an empty
// ExitCounts then keeps value() from being called on a failed result, and the test goes on with
// its failure recorded.
ExitCounts counted(std::string_view consensus, std::string_view geoip)
{
    const auto read = relays::parseConsensus(consensus);
    const auto table = relays::GeoipTable::parse(geoip);
    EXPECT_TRUE(read.ok() && table.ok());
    if (!read.ok() || !table.ok())
        return {};
    return relays::countExits(read.value(), table.value());
}

std::map<std::string, int, std::less<>> countsOfOneRelay(std::string_view address, std::string_view lines)
{
    const std::string relay = "r One AAAAAAAAAAAAAAAAAAAAAAAAAAA 2026-12-15 09:12:40 " + std::string(address)
        + " 9001 0\n" + std::string(lines);
    return counted(consensusOf(relay), fixture("relays/geoip")).byCountry;
}

TEST(ExitCounts, CountsRelaysWithExitAndWithoutBadExit)
{
    struct Case {
        std::string_view address;
        std::string_view lines; // what follows the r line
        std::map<std::string, int, std::less<>> counts;
    };
    const Case cases[] = {
        {"185.220.101.7", "s Exit Fast Running Valid\n", {{"DE", 1}}},
        {"185.220.101.7", "s Fast Guard Running Valid\n", {}},
        {"185.220.101.7", "s BadExit Exit Running Valid\n", {}},
        {"185.220.101.7", "s Exit Running BadExit\n", {}},
        {"185.220.101.7", "m digest\nv Tor 0.4.8.13\n", {}}, // no s line: no flag
        {"185.220.101.7", "s exit Exits Running\n", {}},     // flags match exactly
        {"185.220.101.7", "s Exit\ns BadExit\n", {}},        // flags of one relay add up
        // IPv6 addresses play no part in the country.
        {"185.220.101.7", "a [2001:db8::1]:9001\ns Exit\n", {{"DE", 1}}},
        {"1.0.0.0", "s Exit\n", {{"AU", 1}}},           // first address of a range
        {"1.0.0.255", "s Exit\n", {{"AU", 1}}},         // last address of a range
        {"1.0.4.0", "s Exit\n", {{"??", 1}}},           // in a gap
        {"10.1.2.3", "s Exit\n", {{"??", 1}}},          // in a range of unknown country
        {"0.0.0.1", "s Exit\n", {{"??", 1}}},           // below every range
        {"255.255.255.255", "s Exit\n", {{"??", 1}}},   // above every range
    };
    for (const auto& [address, lines, counts] : cases)
        EXPECT_EQ(countsOfOneRelay(address, lines), counts) << address << " / " << lines;
}

TEST(ExitCounts, CountsTheFixture)
{
    const auto counts = counted(fixture("relays/cached-microdesc-consensus"), fixture("relays/geoip"));
    EXPECT_EQ(counts.state, State::Counted);
    EXPECT_EQ(counts.consensusTime, "2026-12-15 10:00");
    // Six of the fixture's nine relays are counted. The other three have no Exit flag or have
    // BadExit with it.
    const std::map<std::string, int, std::less<>> expected = {{"??", 2}, {"AU", 1}, {"DE", 2}, {"NL", 1}};
    EXPECT_EQ(counts.byCountry, expected);
    // The code is found whatever its case, and a country that is not in the map counts as 0.
    EXPECT_EQ(counts.count("de"), 2);
    EXPECT_EQ(counts.count("CN"), 0);
}

// A Tor Browser folder with its torrc in Browser/TorBrowser/Data/Tor.
struct TorBrowser {
    // Has to stay the first member: the paths below are initialised from it, in the order of
    // declaration.
    TempDir dir;
    std::filesystem::path dataFolder = dir / "Browser/TorBrowser/Data/Tor";
    std::filesystem::path torrc = dataFolder / "torrc";
    std::filesystem::path system = dir / "system/geoip";

    // Makes the folders but neither a consensus nor a geoip file, so each test adds just the files
    // it is about. The torrc names no GeoIPFile until a test overwrites it.
    TorBrowser()
    {
        std::filesystem::create_directories(dataFolder);
        std::filesystem::create_directories(dir / "Browser/TorBrowser/Tor");
        std::filesystem::create_directories(dir / "system");
        std::filesystem::create_directories(dir / "elsewhere");
        writeBytes(torrc, "DataDirectory " + dataFolder.generic_string() + "\n");
    }

    // Every geoip file puts the one exit relay in a country of its own, so
    // the count shows which file was read.
    void consensus()
    {
        writeBytes(dataFolder / kConsensusFile,
            consensusOf("r One AAAA 2026-12-15 09:12:40 192.0.2.1 9001 0\ns Exit\n"));
    }
    void geoip(const std::filesystem::path& path, std::string_view country)
    {
        writeBytes(path, "3221225984,3221226239," + std::string(country) + "\n");
    }

    ExitCounts read() const { return relays::readExitCounts(torrc, system); }
};

TEST(ExitCounts, FindsGeoipWhereTorBrowserKeepsIt)
{
    // In the order of preference. Each case below leaves out the place that won the case before,
    // so the next one has to be found.
    enum Place { Option, DataFolder, TorFolder, System };
    struct Case {
        std::string_view name;
        std::vector<Place> present;
        std::string_view country; // of the file read
    };
    const Case cases[] = {
        {"the file torrc names comes first", {Option, DataFolder, TorFolder, System}, "AA"},
        {"then torrc's folder", {DataFolder, TorFolder, System}, "BB"},
        {"then Browser/TorBrowser/Tor", {TorFolder, System}, "CC"},
        {"then the system's", {System}, "DD"},
    };
    for (const auto& [name, present, country] : cases) {
        TorBrowser browser;
        browser.consensus();
        // The torrc names this path in every case, but only the first case writes the file. The
        // others thus also show that a missing named file does not end the search.
        const auto named = browser.dir / "elsewhere/geoip";
        // The system's own separators, as Tor Browser writes the line.
        writeBytes(browser.torrc,
            "# This file was generated by Tor\nGeoIPFile " + platform::utf8FromPath(named) + "\n");
        const std::map<Place, std::filesystem::path> paths = {{Option, named},
            {DataFolder, browser.dataFolder / "geoip"}, {TorFolder, browser.dir / "Browser/TorBrowser/Tor/geoip"},
            {System, browser.system}};
        const std::map<Place, std::string_view> countries = {
            {Option, "AA"}, {DataFolder, "BB"}, {TorFolder, "CC"}, {System, "DD"}};
        for (auto place : present)
            browser.geoip(paths.at(place), countries.at(place));
        const auto counts = browser.read();
        EXPECT_EQ(counts.state, State::Counted) << name << ": " << counts.problem;
        EXPECT_EQ(counts.count(country), 1) << name;
    }
}

// Files that are absent are no error: the state is NotFound, whereas a file that is there but
// can't be used gives Unreadable.
TEST(ExitCounts, ShowsNothingWithoutBothFiles)
{
    {
        TorBrowser browser; // neither
        EXPECT_EQ(browser.read().state, State::NotFound);
    }
    {
        TorBrowser browser;
        browser.geoip(browser.dataFolder / "geoip", "DE");
        EXPECT_EQ(browser.read().state, State::NotFound) << "no consensus";
    }
    {
        TorBrowser browser;
        browser.consensus();
        EXPECT_EQ(browser.read().state, State::NotFound) << "no geoip anywhere";
    }
    {
        TempDir dir;
        EXPECT_EQ(relays::readExitCounts(dir / "missing/torrc", dir / "none").state, State::NotFound)
            << "no torrc folder";
    }
}

TEST(ExitCounts, ABrokenFileIsUnreadableAndNamed)
{
    struct Case {
        std::string_view name;
        std::string consensus;
        std::string geoip;
        std::string_view problem;
    };
    const std::string consensus = fixture("relays/cached-microdesc-consensus");
    const std::string geoip = fixture("relays/geoip");
    // U+2069 closes the isolate put around the path, so each expected text ties the end of the
    // file's name to the reason. Taking three bytes off geoip removes the end of its last line,
    // newline included, and the table is refused rather than read without that line.
    const Case cases[] = {
        {"consensus cut short", consensus.substr(0, 1000), geoip, "cached-microdesc-consensus\u2069: it ends before"},
        {"geoip cut short", consensus, geoip.substr(0, geoip.size() - 3), "geoip\u2069: it ends inside a line"},
        {"geoip of another kind", consensus, "::,::ffff,DE\n", "geoip\u2069: line 1 is not a range"},
    };
    for (const auto& [name, consensusBytes, geoipBytes, problem] : cases) {
        TorBrowser browser;
        writeBytes(browser.dataFolder / kConsensusFile, consensusBytes);
        writeBytes(browser.dataFolder / "geoip", geoipBytes);
        const auto counts = browser.read();
        EXPECT_EQ(counts.state, State::Unreadable) << name;
        EXPECT_NE(counts.problem.find(problem), std::string::npos) << name << ": " << counts.problem;
        // One good file is not enough for a partial result: no counts are left beside the problem.
        EXPECT_TRUE(counts.byCountry.empty()) << name;
    }
    {
        TorBrowser browser; // a folder where the consensus should be
        std::filesystem::create_directories(browser.dataFolder / kConsensusFile);
        browser.geoip(browser.dataFolder / "geoip", "DE");
        const auto counts = browser.read();
        EXPECT_EQ(counts.state, State::Unreadable);
        const auto named = counts.problem.find(kConsensusFile);
        // Has to hold before the next search, which starts one character after this find.
        ASSERT_NE(named, std::string::npos) << counts.problem;
        EXPECT_EQ(counts.problem.find(kConsensusFile, named + 1), std::string::npos)
            << "the file is named once: " << counts.problem;
    }
    {
        TorBrowser browser; // a named geoip that is there but is a folder is not passed over
        browser.consensus();
        // The folder "elsewhere" exists, made by the constructor. The good geoip in the data
        // folder would give Counted if the search went on to it.
        writeBytes(browser.torrc, "GeoIPFile " + (browser.dir / "elsewhere").generic_string() + "\n");
        browser.geoip(browser.dataFolder / "geoip", "DE");
        EXPECT_EQ(browser.read().state, State::Unreadable);
    }
}

TEST(ExitCounts, ANamedGeoipThatIsMissingIsPassedOver)
{
    TorBrowser browser;
    browser.consensus();
    // The folder "moved" is never made, so nothing is at the named path and the search goes on to
    // the data folder.
    writeBytes(browser.torrc, "GeoIPFile " + (browser.dir / "moved/geoip").generic_string() + "\n");
    browser.geoip(browser.dataFolder / "geoip", "DE");
    EXPECT_EQ(browser.read().count("DE"), 1);
}

// Tor reads the files torrc includes where the include stands: the last
// GeoIPFile among them all names the file it uses.
TEST(ExitCounts, AGeoipFileSetInAnIncludedFileIsFound)
{
    struct Case {
        std::string_view torrc;
        std::string_view country;
    };
    // In the first case the include comes last, so the path in more.conf wins and gives AA; in the
    // second the torrc's own line comes last and gives BB. The include path is relative to the
    // Browser folder, not to the folder of the torrc.
    const Case cases[] = {
        {"GeoIPFile {data}\n%include TorBrowser/Data/Tor/more.conf\n", "AA"},
        {"%include TorBrowser/Data/Tor/more.conf\nGeoIPFile {data}\n", "BB"},
    };
    for (const auto& [torrc, country] : cases) {
        TorBrowser browser;
        browser.consensus();
        const auto named = browser.dir / "elsewhere/geoip";
        browser.geoip(named, "AA");
        browser.geoip(browser.dataFolder / "geoip", "BB");
        std::string text(torrc);
        // 6 is the length of "{data}". The real path is known only once the temporary folder
        // exists, so it can't stand in the table.
        text.replace(text.find("{data}"), 6, platform::utf8FromPath(browser.dataFolder / "geoip"));
        writeBytes(browser.torrc, text);
        writeBytes(browser.dataFolder / "more.conf", "GeoIPFile " + platform::utf8FromPath(named) + "\n");
        const auto counts = browser.read();
        EXPECT_EQ(counts.state, State::Counted) << torrc << ": " << counts.problem;
        EXPECT_EQ(counts.count(country), 1) << torrc;
    }
}

TEST(ExitCounts, ReadsTheGeoipFileOptionAsTorDoes)
{
    struct Case {
        std::string_view torrc;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"GeoIPFile /tb/geoip\n", "/tb/geoip"},
        {"  geoipfile   /tb/geoip  \n", "/tb/geoip"},
        {"GeoIPFile C:\\Tor Browser\\geoip\r\n", "C:\\Tor Browser\\geoip"},
        {"GeoIPFile /tb/geoip # the old one\n", "/tb/geoip"},
        {"GeoIPFile \"/t b/g\\\\e\\x6fi\\160 #\" # note\n", "/t b/g\\eoip #"},
        {"GeoIPFile /first\nGeoIPFile /second\n", "/second"},
        {"GeoIPFile /first\nGeoIPFile\n", "/first"},
        {"GeoIPFile /first\nGeoIPFile \"/unterminated\n", "/first"},
        {"GeoIPFile /first\nGeoIPFile \"/bad\\q\"\n", "/first"},
        {"GeoIPFile /first\nGeoIPFile \"/x\" tail\n", "/first"},
        {"GeoIPv6File /tb/geoip6\nGeoIPFileX /x\n# GeoIPFile /comment\n", std::nullopt},
        {"", std::nullopt},
        {"\xEF\xBB\xBFGeoIPFile /tb/geoip\r\n", "/tb/geoip"},
        {"GeoIPFile /tb/geoip", "/tb/geoip"},
    };
    const TempDir dir;
    const auto file = dir / "torrc";
    for (const auto& [torrc, value] : cases) {
        const auto text = torrc::parseTorrc(std::string(torrc));
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(relays::geoipFileOption(text.value()), value) << torrc;
        writeBytes(file, std::string(torrc));
        EXPECT_EQ(relays::geoipFileOptionIn(file), value) << "read from the file: " << torrc;
    }
    // The length is given because the bytes hold zeros: without it the string would end at the
    // first one, after three of the eight bytes.
    const std::string utf16Bytes("\xFF\xFEG\0=\0\n\0", 8);
    const auto utf16 = torrc::parseTorrc(utf16Bytes);
    ASSERT_TRUE(utf16.ok());
    EXPECT_EQ(relays::geoipFileOption(utf16.value()), std::nullopt) << "Tor reads no UTF-16 torrc";
    writeBytes(file, utf16Bytes);
    EXPECT_EQ(relays::geoipFileOptionIn(file), std::nullopt) << "Tor reads no UTF-16 torrc";
}

// No torrc of Tor Browser is near 4 MiB: the look for the option, which no
// click asks for, reads no more than that.
TEST(ExitCounts, TheGeoipFileOptionIsNotLookedForInAHugeTorrc)
{
    const TempDir dir;
    const auto file = dir / "torrc";
    const std::string option = "GeoIPFile /tb/geoip\n";
    const std::size_t limit = std::size_t(4) << 20;
    // The option is 20 bytes long, so 4194284 newlines before it make a file of exactly 4194304
    // bytes, which is still read.
    writeBytes(file, std::string(limit - option.size(), '\n') + option);
    EXPECT_EQ(relays::geoipFileOptionIn(file), "/tb/geoip");
    // One byte over the limit. Reading just the first 4 MiB would lose only the last newline, and
    // an option without one is accepted, so the empty result shows that the file is not read in
    // part.
    writeBytes(file, std::string(limit - option.size() + 1, '\n') + option);
    EXPECT_EQ(relays::geoipFileOptionIn(file), std::nullopt);
}

TEST(ExitCounts, ARelativeGeoipPathIsTakenFromTheDataFolder)
{
    // The empty third argument is the system's geoip path. It adds no candidate, which leaves
    // three: the named file, the one beside torrc and the one in the Tor folder.
    const auto candidates = relays::geoipCandidates("/tb/Browser/TorBrowser/Data/Tor/torrc", "sub/geoip", {});
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], std::filesystem::path("/tb/Browser/TorBrowser/Data/Tor/sub/geoip"));
    EXPECT_EQ(candidates[2], std::filesystem::path("/tb/Browser/TorBrowser/Tor/geoip"));
}

} // namespace

namespace {

// The paths are judged as text alone: none of them has to exist, and the answers are the same on
// each platform.
TEST(ExitCounts, NetworkAndDevicePathsAreKnownByTheirForm)
{
    struct Case {
        std::string_view path;
        bool networkOrDevice;
    };
    const Case cases[] = {
        {"C:\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor\\torrc", false},
        {"c:/Tor/torrc", false},
        {"\\\\?\\C:\\Tor\\torrc", false},
        {"\\??\\D:\\Tor\\torrc", false},
        {"\\Tor\\torrc", false},
        {"Tor\\torrc", false},
        {"\\\\host\\share\\Data\\Tor\\torrc", true},
        {"//host/share/Data/Tor/torrc", true},
        {"\\\\127.0.0.1\\share\\torrc", true},
        {"\\\\?\\UNC\\host\\share\\torrc", true},
        {"\\??\\UNC\\host\\share\\torrc", true},
        {"\\\\.\\C:\\Tor\\torrc", true},
        {"\\\\.\\pipe\\torrc", true},
        {"\\\\?\\GLOBALROOT\\Device\\Mup\\host\\share\\torrc", true},
        {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\torrc", true},
        {"\\??\\pipe\\torrc", true},
        {"\\\\.", true},
        // Names the system keeps for devices, in any component, with any
        // extension and any dots and blanks at the end.
        {"COM1", true},
        {"C:\\Tor\\Data\\com9", true},
        {"C:\\Tor\\NUL.txt", true},
        {"C:\\Tor\\con .conf", true},
        {"C:\\Tor\\aux... ", true},
        {"C:\\Tor\\prn", true},
        {"C:/LPT1/torrc", true},
        {"Tor\\CONIN$", true},
        {"C:\\Tor\\conout$.log", true},
        {"\\\\?\\C:\\Tor\\COM1", true},
        {"C:\\Tor\\COM10", false},
        {"C:\\Tor\\COM0", false},
        {"C:\\Tor\\console", false},
        {"C:\\Tor\\nul_geoip", false},
        {"C:\\Tor\\my.con", false},
        {"C:\\Tor\\LPT", false},
    };
    for (const auto& [path, networkOrDevice] : cases)
        EXPECT_EQ(relays::namesNetworkOrDevice(path), networkOrDevice) << path;
}

// Tor's files are a few MB: a larger one (here sparse, so the test takes no
// room) is a read failure, found before any of it is read.
TEST(ExitCounts, AFileBeyondTheLimitIsUnreadable)
{
    for (const std::string_view which : {"consensus", "geoip"}) {
        TorBrowser browser;
        browser.consensus();
        browser.geoip(browser.dataFolder / "geoip", "DE");
        const auto large = which == "consensus" ? browser.dataFolder / kConsensusFile : browser.dataFolder / "geoip";
        // Growing the file by resize_file keeps its good start, so only the size, one byte over
        // the limit, can be the reason for the failure.
        std::filesystem::resize_file(large, relays::kMaxFileSize + 1);
        const auto counts = browser.read();
        EXPECT_EQ(counts.state, State::Unreadable) << which;
        EXPECT_TRUE(counts.problem.ends_with(platform::isolated(platform::utf8FromPath(large)) + ": the file is too large (more than 64 MiB)"))
            << which << ": " << counts.problem;
    }
    // At the limit, the file is read: here it is no consensus, and says so.
    TorBrowser browser;
    browser.geoip(browser.dataFolder / "geoip", "DE");
    // The file has to exist before resize_file can grow it. It then holds nothing but zero bytes,
    // so it is still Unreadable, but for its content and not for its size.
    writeBytes(browser.dataFolder / kConsensusFile, "");
    std::filesystem::resize_file(browser.dataFolder / kConsensusFile, relays::kMaxFileSize);
    const auto counts = browser.read();
    EXPECT_EQ(counts.state, State::Unreadable);
    EXPECT_EQ(counts.problem.find("too large"), std::string::npos) << counts.problem;
}

#ifdef _WIN32
// Wine has no shares to open; the device form of a local path shows the same
// rule at work: the files are there, and are not read.
TEST(ExitCounts, AreNeverReadThroughANetworkOrDevicePath)
{
    TorBrowser browser;
    browser.consensus();
    browser.geoip(browser.dataFolder / "geoip", "DE");
    // Shows that the same files are counted through the plain path, so the NotFound below can only
    // come from the form of the path.
    ASSERT_EQ(browser.read().state, State::Counted);
    const auto device = platform::pathFromUtf8("\\\\.\\" + platform::utf8FromPath(browser.torrc));
    EXPECT_EQ(relays::readExitCounts(device, browser.system).state, State::NotFound);

    // A GeoIPFile line that names a device path is not passed over for another file.
    const auto named = browser.dir / "elsewhere/geoip";
    browser.geoip(named, "AA");
    // Both the named file and the geoip in the data folder are there and good. A missing named
    // file would be passed over; this one ends the search, so DE is not counted either.
    writeBytes(browser.torrc, "GeoIPFile \\\\.\\" + platform::utf8FromPath(named) + "\n");
    EXPECT_EQ(browser.read().state, State::NotFound);
}
#endif

} // namespace
