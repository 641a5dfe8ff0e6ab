// The walk through torrc's %include lines on a real disk: what Tor reads, in
// its order, and where it stops.
#include "torrc/IncludedFiles.h"

#include "torrc/Glob.h"

#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// "$" in a text stands for the test folder.
std::string placed(std::string text, const std::string& folder)
{
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

struct Walked {
    std::string options; // "file:value" of each ExitNodes line, in order
    std::string failure;
};

Walked walk(const TempDir& dir, const std::string& torrcBytes, const std::optional<fs::path>& workingFolder,
    const torrc::IncludeLimits& limits = {}, const torrc::PathRule& mayOpen = {})
{
    const fs::path torrcPath = dir / "torrc";
    writeBytes(torrcPath, torrcBytes);
    const auto text = torrc::readTorrc(torrcPath);
    EXPECT_TRUE(text.ok());
    Walked walked;
    const auto failure = torrc::forEachOptionWithIncludes(
        torrcPath, text.value(), workingFolder,
        [&](const fs::path& file, const torrc::OptionLine& option, bool included) {
            EXPECT_EQ(included, file != torrcPath);
            if (torrc::listChange(option.key, "ExitNodes") != torrc::ListChange::None)
                walked.options += platform::utf8FromPath(file.filename()) + ":" + option.value + " ";
            return true;
        },
        limits, mayOpen);
    if (failure)
        walked.failure = failure->text;
    return walked;
}

// Every shape of include Tor follows, each row judged by Debian's tor.
TEST(IncludedFiles, FollowsEveryShapeTorFollows)
{
    struct Case {
        const char* name;
        const char* include;
        const char* options;
        bool posixGlob = false; // the rule is glob's on POSIX; Windows matches otherwise
    };
    const Case cases[] = {
        {"prefixed", "+%include $/ex.conf", "torrc:{DE} ex.conf:{US} "},
        {"pattern in a folder part", "%include $/*/in.conf", "torrc:{DE} in.conf:{RU} "},
        {"pattern matching a folder", "%include $/conf.d/*", "torrc:{DE} x:{FR} top:{NL} ", true},
        {"class", "%include $/ex[0-9]*.conf", "torrc:{DE} ex1.conf:{SE} ", true},
        {"escaped quoted path", "%include \"$/e\\x78.conf\"", "torrc:{DE} ex.conf:{US} "},
        {"dot pattern", "%include $/.ex*", "torrc:{DE} .exdot:{NO} ", true},
        {"star skips dot-files", "%include $/*dot", "torrc:{DE} ", true},
        {"class skips dot-files", "%include $/[.]exdot*", "torrc:{DE} "},
        {"folder without its subfolders", "%include $/conf.d/", "torrc:{DE} top:{NL} "},
        {"pattern matching no folder", "%include $/e?.conf/", "torrc:{DE} "},
        {"pattern matching nothing", "%include $/nothing*", "torrc:{DE} "},
        {"dot pattern matching . and ..", "%include $/conf.d/sub/.*", "torrc:{DE} x:{FR} top:{NL} ", true},
        {"abbreviated key in an include", "%include $/abbreviated", "torrc:{DE} abbreviated:{CA} "},
    };
    for (const auto& c : cases) {
        if (c.posixGlob && !torrc::kSystemGlob.classes)
            continue;
        TempDir dir;
        fs::create_directories(dir / "conf.d" / "sub");
        fs::create_directories(dir / "A");
        writeBytes(dir / "ex.conf", "ExitNodes {US}\n");
        writeBytes(dir / "ex1.conf", "ExitNodes {SE}\n");
        writeBytes(dir / ".exdot", "ExitNodes {NO}\n");
        writeBytes(dir / "A" / "in.conf", "ExitNodes {RU}\n");
        writeBytes(dir / "conf.d" / "sub" / "x", "ExitNodes {FR}\n");
        writeBytes(dir / "conf.d" / "top", "ExitNodes {NL}\n");
        writeBytes(dir / "conf.d" / ".hidden", "ExitNodes {CA}\n");
        writeBytes(dir / "abbreviated", "ExitNo {CA}\n");
        std::string folder = platform::utf8FromPath(dir.path());
        // In quotes a backslash, as in a Windows path, starts an escape.
        for (auto at = folder.find('\\');
             std::string_view(c.include).find('"') != std::string_view::npos && at != std::string::npos;
             at = folder.find('\\', at + 2))
            folder.insert(at, 1, '\\');
        const auto walked = walk(dir, "ExitNodes {DE}\n" + placed(c.include, folder) + "\n", dir.path());
        EXPECT_EQ(walked.failure, "") << c.name;
        EXPECT_EQ(walked.options, c.options) << c.name;
    }
}

// Each stop is a failure that names the include; nothing is ever skipped.
TEST(IncludedFiles, StopsWhereTorStopsAndWithinBounds)
{
    struct Case {
        const char* name;
        const char* torrc;
        const char* failure;
        bool posixGlob = false;
    };
    const Case cases[] = {
        {"torrc including itself", "%include $/torrc\n%include $/torrc\n", "more than 31 nested %includes"},
        {"folders including each other", "%include $/E\n", "more than 31 nested %includes"},
        {"missing file", "%include $/missing\n", "no such file or folder"},
        {"escaped star, taken as it is", "%include $/ex\\*\n", "no such file or folder", true},
        {"cleared include", "/%include $/ex.conf\n", "an empty path"},
        {"relative without a working folder", "%include ex.conf\n", "relative to Tor's working folder"},
        {"too many files", "%include $/many\n", "more than 3 files"},
        {"file too large", "%include $/large\n", "too large"},
        {"too much in all", "%include $/ex.conf\n%include $/ex.conf\n%include $/ex.conf\n", "MiB in all"},
    };
    for (const auto& c : cases) {
        if (c.posixGlob && !torrc::kSystemGlob.escapes)
            continue;
        TempDir dir;
        fs::create_directories(dir / "E");
        fs::create_directories(dir / "many");
        const std::string folder = platform::utf8FromPath(dir.path());
        writeBytes(dir / "E" / "a", placed("%include $/E\n", folder));
        writeBytes(dir / "E" / "b", placed("%include $/E\n", folder));
        for (const char* name : {"1", "2", "3", "4"})
            writeBytes(dir / "many" / name, "SocksPort 9150\n");
        writeBytes(dir / "ex.conf", "ExitNodes {US}\n" + std::string(700'000, '#') + "\n");
        writeBytes(dir / "large", std::string(3 << 20, '#'));
        const torrc::IncludeLimits limits{3, 2 << 20, 2 << 20};
        const auto walked = walk(dir, placed(c.torrc, folder), std::nullopt, limits);
        EXPECT_NE(walked.failure.find(c.failure), std::string::npos) << c.name << ": " << walked.failure;
        EXPECT_NE(walked.failure.find(", included on line "), std::string::npos) << c.name << ": " << walked.failure;
    }
}

// Patterns that cost a recursive matcher its stack or exponential time, and
// files of endless or huge content, each end at once.
TEST(IncludedFiles, HostileIncludesEndWithinBounds)
{
    TempDir dir;
    fs::create_directories(dir / "E");
    writeBytes(dir / "E" / std::string(250, 'a'), "ExitNodes {US}\n");
    const std::string folder = platform::utf8FromPath(dir.path());
    const std::string stars = "%include " + folder + "/E/" + std::string(2'000'000, '*') + "b\n";
    EXPECT_EQ(walk(dir, stars, std::nullopt).options, "");
    const std::string backtracking = "%include " + folder + "/E/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b\n";
    EXPECT_EQ(walk(dir, backtracking, std::nullopt).options, "");
    EXPECT_EQ(walk(dir, "%include " + folder + "/E/*a\n", std::nullopt).options, std::string(250, 'a') + ":{US} ");
#ifdef __linux__
    // Reports a size of 0 and reads on for gigabytes.
    const std::string pagemap
        = walk(dir, "%include /proc/" + std::to_string(::getpid()) + "/pagemap\n", std::nullopt).failure;
    EXPECT_NE(pagemap.find("too large"), std::string::npos) << pagemap;
#endif
}

// Only the written path is a pattern: the working folder's own name may
// hold what a pattern would read otherwise.
TEST(IncludedFiles, TakesARelativeIncludeFromTorsWorkingFolder)
{
    TempDir dir;
    const fs::path browser = dir / "tb[1]" / "Browser";
    fs::create_directories(browser / "conf");
    fs::create_directories(dir / "conf");
    writeBytes(browser / "conf" / "ex.conf", "ExitNodes {US}\n");
    writeBytes(dir / "conf" / "ex.conf", "ExitNodes {RU}\n");
    for (const char* include : {"%include conf/ex.conf\n", "%include conf/*.conf\n"}) {
        const auto walked = walk(dir, include, browser);
        EXPECT_EQ(walked.failure, "") << include;
        EXPECT_EQ(walked.options, "ex.conf:{US} ") << include;
    }
}

// Tor reads no UTF-16 file, so its %include lines lead nowhere.
// A walk no one asked for (the exit counts') is told which paths it may
// open: it is asked with the path joined to the working folder, and a
// refused include stops the walk before anything there is opened.
TEST(IncludedFiles, ARefusedIncludeIsNotOpened)
{
    TempDir dir;
    fs::create_directories(dir / "E");
    writeBytes(dir / "a.conf", "ExitNodes {US}\n");
    writeBytes(dir / "E" / "b.conf", "ExitNodes {DE}\n");
    std::vector<fs::path> asked;
    const auto outsideE = [&asked](const fs::path& path) {
        asked.push_back(path);
        return path.parent_path().filename() != "E";
    };
    const auto walked = walk(dir, "%include a.conf\n%include E/b.conf\nExitNodes {NL}\n", dir.path(), {}, outsideE);
    EXPECT_EQ(walked.options, "a.conf:{US} ");
    EXPECT_NE(walked.failure.find("not opened by this read"), std::string::npos) << walked.failure;
    EXPECT_EQ(asked, (std::vector<fs::path>{dir / "a.conf", dir / "E/b.conf"}));
}

TEST(IncludedFiles, AUtf16TorrcIncludesNothing)
{
    TempDir dir;
    const std::string line = "%include " + platform::utf8FromPath(dir / "missing") + "\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : line)
        utf16 += {c, '\0'};
    EXPECT_EQ(walk(dir, utf16, dir.path()).failure, "");
}

// The refusal names the first included file that sets ExitNodes, in Tor's
// order, and writes nothing.
TEST(IncludedFiles, RefusalNamesTheFirstIncludedExitNodesLine)
{
    TempDir dir;
    fs::create_directories(dir / "Browser" / "TorBrowser" / "Data" / "Tor");
    fs::create_directories(dir / "Browser" / "conf.d");
    writeBytes(dir / "Browser" / "conf.d" / "b.conf", "# b\nExi {RU}\n");
    writeBytes(dir / "Browser" / "conf.d" / "a.conf", "# a\n\nexitno {US}\n");
    const fs::path torrcPath = dir / "Browser" / "TorBrowser" / "Data" / "Tor" / "torrc";
    writeBytes(torrcPath, "%include conf.d\n");

    const auto read = torrc::readAroundExitNodes(torrcPath, torrc::readTorrc(torrcPath).value());

    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().text,
        "ExitNodes is set on line 3 of \u2068" + platform::utf8FromPath(dir / "Browser" / "conf.d" / "a.conf")
            + "\u2069, which torrc includes. Start changes torrc only: remove that line, then press Start again.");
    EXPECT_EQ(readBytes(torrcPath), "%include conf.d\n");
}

} // namespace

namespace {

// As Tor 0.4.9 reads them: torrc and thirty nested includes below it; one
// more is refused, unless that file is empty.
TEST(IncludedFiles, ReadsThirtyNestedIncludesAndNoMore)
{
    struct Case {
        const char* name;
        int nested;
        const char* deepest;
        const char* options;
        const char* failure; // "": none
    };
    const Case cases[] = {
        {"thirty", 30, "ExitNodes {US}\n", "f30:{US} ", ""},
        {"thirty-one", 31, "ExitNodes {US}\n", "", "more than 31 nested %includes"},
        {"thirty-one, the last empty", 31, "", "", ""},
        {"thirty-one, the last a blank line", 31, "\n", "", "more than 31 nested %includes"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string folder = platform::utf8FromPath(dir.path());
        for (int i = 1; i < c.nested; ++i)
            writeBytes(dir / ("f" + std::to_string(i)), "%include " + folder + "/f" + std::to_string(i + 1) + "\n");
        writeBytes(dir / ("f" + std::to_string(c.nested)), c.deepest);
        const auto walked = walk(dir, "%include " + folder + "/f1\n", std::nullopt);
        EXPECT_EQ(walked.options, c.options) << c.name;
        if (*c.failure == '\0')
            EXPECT_EQ(walked.failure, "") << c.name;
        else
            EXPECT_NE(walked.failure.find(c.failure), std::string::npos) << c.name << ": " << walked.failure;
    }
}

// Each bound is the most that is read: at it the walk goes on, one short of
// it the walk stops.
TEST(IncludedFiles, ReadsUpToEachBoundExactly)
{
    TempDir dir;
    fs::create_directories(dir / "three");
    for (const char* name : {"1", "2", "3"})
        writeBytes(dir / "three" / name, "ExitNodes {US}\n"); // 15 bytes
    const std::string include = placed("%include $/three\n", platform::utf8FromPath(dir.path()));
    struct Case {
        torrc::IncludeLimits limits;
        const char* failure; // "": none
    };
    const Case cases[] = {
        {{3, 15, 45}, ""},
        {{2, 15, 45}, "more than 2 files"},
        {{3, 14, 45}, "too large"},
        {{3, 15, 44}, "MiB in all"},
    };
    for (const auto& c : cases) {
        const auto walked = walk(dir, include, std::nullopt, c.limits);
        const std::string limits = std::to_string(c.limits.files) + " " + std::to_string(c.limits.fileSize) + " "
            + std::to_string(c.limits.totalSize);
        if (*c.failure == '\0') {
            EXPECT_EQ(walked.failure, "") << limits;
            EXPECT_EQ(walked.options, "1:{US} 2:{US} 3:{US} ") << limits;
        } else {
            EXPECT_NE(walked.failure.find(c.failure), std::string::npos) << limits << ": " << walked.failure;
        }
    }
}

// Tor reads a folder's files, and a pattern's matches, in the order of their
// names' bytes, whatever order the folder lists them in.
TEST(IncludedFiles, ReadsFilesInTheOrderOfTheirNames)
{
    TempDir dir;
    fs::create_directories(dir / "conf.d");
    for (const char* name : {"c", "B", "a1", "_", "a", "10", "9", "~"})
        writeBytes(dir / "conf.d" / name, "ExitNodes {US}\n");
    const std::string folder = platform::utf8FromPath(dir.path());
    for (const char* include : {"%include $/conf.d\n", "%include $/conf.d/*\n"}) {
        const auto walked = walk(dir, placed(include, folder), std::nullopt);
        EXPECT_EQ(walked.failure, "") << include;
        EXPECT_EQ(walked.options, "10:{US} 9:{US} B:{US} _:{US} a:{US} a1:{US} c:{US} ~:{US} ") << include;
    }
}

#ifndef _WIN32
// A folder others may add files to is refused even while it holds nothing
// Tor would read: by the time Tor reads it, it may.
TEST(IncludedFiles, RefusesAFolderOthersMayAddFilesTo)
{
    TempDir dir;
    fs::create_directories(dir / "open");
    fs::permissions(dir / "open", fs::perms::all, fs::perm_options::replace);
    const std::string folder = platform::utf8FromPath(dir.path());
    for (const char* include : {"%include $/open\n", "%include $/open/*.conf\n"}) {
        const auto walked = walk(dir, placed(include, folder), std::nullopt);
        EXPECT_NE(walked.failure.find(placed("$/open", folder) + "\u2069: other users can write to this folder"),
            std::string::npos)
            << include << ": " << walked.failure;
    }
}
#endif

} // namespace
