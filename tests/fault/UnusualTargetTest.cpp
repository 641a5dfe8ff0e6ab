// Files that are not plain files in a plain folder: reached through symbolic
// links, with narrow permission bits, owned by another user, very large.
// Each is rewritten through the command that does it in the program.
#include "Rewrites.h"
#include "SkipOutsideCi.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fault_testing::Rewrite;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

struct stat statOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

class UnusualTarget : public testing::TestWithParam<Rewrite> {};

// The user keeps the real file elsewhere; the link, and the link to the
// link, must stay links, and the file they lead to gets the new content.
TEST_P(UnusualTarget, SymbolicLinksAreFollowedAndStayLinks)
{
    const auto& rewrite = GetParam();
    const TempDir dir;
    fs::create_directories(dir / "kept" / "real");
    fs::create_directory(dir / "used");
    writeBytes(dir / "kept" / "real" / "file", rewrite.before);
    fs::create_symlink("real/file", dir / "kept" / "link");
    fs::create_symlink("../kept/link", dir / "used" / rewrite.fileName);

    EXPECT_EQ(rewrite.run(dir / "used" / rewrite.fileName), std::nullopt);

    EXPECT_EQ(hex(readBytes(dir / "kept" / "real" / "file")), hex(rewrite.after));
    EXPECT_EQ(fs::read_symlink(dir / "used" / rewrite.fileName), "../kept/link");
    EXPECT_EQ(fs::read_symlink(dir / "kept" / "link"), "real/file");
    EXPECT_EQ(dir.listing(), "kept used");
    EXPECT_EQ(TempDir::listingOf(dir / "kept"), "link real");
    EXPECT_EQ(TempDir::listingOf(dir / "kept" / "real"), "file");
}

TEST_P(UnusualTarget, PermissionBitsAreKept)
{
    const auto& rewrite = GetParam();
    for (const mode_t mode : {0600, 0640, 0660, 0604}) {
        const TempDir dir;
        const auto file = dir / rewrite.fileName;
        writeBytes(file, rewrite.before);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);

        EXPECT_EQ(rewrite.run(file), std::nullopt) << std::oct << mode;

        EXPECT_EQ(statOf(file).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(hex(readBytes(file)), hex(rewrite.after)) << std::oct << mode;
        EXPECT_EQ(dir.listing(), rewrite.fileName) << std::oct << mode;
    }
}

// Only root can rewrite another user's file at all; doing so must not make
// it root's, or the user could no longer change it.
TEST_P(UnusualTarget, RootKeepsTheOwner)
{
    const auto& rewrite = GetParam();
    const TempDir dir;
    const auto file = dir / rewrite.fileName;
    writeBytes(file, rewrite.before);
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    if (::chown(file.c_str(), kNobody, kNoGroup) != 0)
        QUELLMARK_SKIP_OUTSIDE_CI("only root may give a file to another user");

    EXPECT_EQ(rewrite.run(file), std::nullopt);

    EXPECT_EQ(statOf(file).st_uid, kNobody);
    EXPECT_EQ(statOf(file).st_gid, kNoGroup);
    EXPECT_EQ(hex(readBytes(file)), hex(rewrite.after));
}

INSTANTIATE_TEST_SUITE_P(BothFiles, UnusualTarget, testing::ValuesIn(fault_testing::rewrites()),
    [](const auto& info) { return std::string(info.param.name); });

// A torrc of 100 MB with its ExitNodes line near the end: the one line
// changes, every other comes back with CR LF, nothing is cut short.
TEST(LargeTorrc, HundredMegabytesAreRewrittenWhole)
{
    constexpr std::size_t kLines = 1'600'000;
    constexpr std::size_t kExitNodesLine = kLines - 10;
    std::string before;
    std::string expected;
    before.reserve(kLines * 64);
    expected.reserve(kLines * 65);
    for (std::size_t i = 0; i < kLines; ++i) {
        if (i == kExitNodesLine) {
            before += "ExitNodes {US}\n";
            expected += "ExitNodes {DE},{NL}\r\n";
            continue;
        }
        // 63 characters and a number that tells the lines apart.
        char line[64];
        std::snprintf(line, sizeof line, "# line %07zu of a very long torrc, kept exactly as it is ....", i);
        before.append(line, 63) += '\n';
        expected.append(line, 63) += "\r\n";
    }
    ASSERT_GE(before.size(), 100u * 1000 * 1000);
    const TempDir dir;
    writeBytes(dir / "torrc", before);
    before = {};

    EXPECT_EQ(fault_testing::startWith(dir / "torrc"), std::nullopt);

    const std::string after = readBytes(dir / "torrc");
    ASSERT_EQ(after.size(), expected.size());
    if (after != expected) {
        const auto differ = std::mismatch(after.begin(), after.end(), expected.begin()).first - after.begin();
        ADD_FAILURE() << "the rewritten file differs from byte " << differ << " on";
    }
    EXPECT_EQ(dir.listing(), "torrc");
}

} // namespace
