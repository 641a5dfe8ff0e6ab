// Files a careless or hostile hand could name: no regular file, a file too
// large to hold, one shared with another user or another name, one in a
// folder we may not write to, one whose writer is killed. Each goes through
// the command that touches it in the program (Start, Save, and Load where
// the program reads it at start), and the bytes and owners are checked after.
#include "Rewrites.h"
#include "SkipOutsideCi.h"
#include "TwoUsers.h"

#include "platform/Platform.h"

#include "support/Bytes.h"
#include "support/DropPrivileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fault_testing::Rewrite;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

using namespace fault_testing;

struct Hostile {
    const char* name;
    // Runs the command as the user nobody (in the group nogroup); needs root.
    bool asNobody;
    // Puts the file there, made from `before`.
    void (*arrange)(const fs::path& dir, const fs::path& file, const std::string& before);
    // The end of the message after "<prefix><path>: "; nullptr when the command succeeds.
    const char* reason;
};

void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// Each file has its own limit (Rewrite::tooLarge).
constexpr const char* kTooLarge = "too large";

const Hostile kHostile[] = {
    // Opening one for reading waits until someone writes to it.
    {"NamedPipe", false,
        [](const fs::path&, const fs::path& file, const std::string&) {
            must(::mkfifo(file.c_str(), 0644) == 0, "mkfifo");
        },
        "not a regular file (a named pipe)"},
    // Endless: read whole, it takes all memory.
    {"LinkToDevZero", false,
        [](const fs::path&, const fs::path& file, const std::string&) { fs::create_symlink("/dev/zero", file); },
        "not a regular file (a character device)"},
    {"SparseHundredGigabytes", false,
        [](const fs::path&, const fs::path& file, const std::string& before) {
            writeBytes(file, before);
            must(::truncate(file.c_str(), off_t(100) << 30) == 0, "truncate");
        },
        kTooLarge},
    // Group-writable and ours to change, but a rename would make it ours.
    {"OwnedByAnotherUserAndGroup", true,
        [](const fs::path& dir, const fs::path& file, const std::string& before) {
            writeBytes(file, before);
            must(::chown(file.c_str(), kDaemon, kNoGroup) == 0 && ::chmod(file.c_str(), 0660) == 0, "chown file");
            must(::chown(dir.c_str(), kNobody, kNoGroup) == 0, "chown folder");
        },
        nullptr},
    // A rename would leave the other name with the old content.
    {"HardLink", false,
        [](const fs::path& dir, const fs::path& file, const std::string& before) {
            writeBytes(file, before);
            fs::create_hard_link(file, dir / "other name");
        },
        nullptr},
    // No temporary file can be made beside it, yet the file may be written.
    {"UnwritableFolder", true,
        [](const fs::path& dir, const fs::path& file, const std::string& before) {
            writeBytes(file, before);
            must(::chown(file.c_str(), kNobody, kNoGroup) == 0, "chown file");
            must(::chown(dir.c_str(), kNobody, kNoGroup) == 0 && ::chmod(dir.c_str(), 0555) == 0, "chown folder");
        },
        nullptr},
};

class HostileTarget : public testing::TestWithParam<std::tuple<Rewrite, Hostile>> {};

TEST_P(HostileTarget, IsRefusedOrRewrittenKeepingItsOwnerAndNames)
{
    const auto& [rewrite, hostile] = GetParam();
    if (hostile.asNobody && ::geteuid() != 0)
        QUELLMARK_SKIP_OUTSIDE_CI("only root can give files to other users");
    const TempDir dir;
    const auto file = dir / rewrite.fileName;
    hostile.arrange(dir.path(), file, rewrite.before);
    const std::string listing = dir.listing();
    const std::string identityBefore = identity(file);
    const std::string stateBefore = untouched(file);

    const auto message = hostile.asNobody ? runAsNobody(rewrite.run, file) : rewrite.run(file);

    EXPECT_EQ(identity(file), identityBefore);
    EXPECT_EQ(dir.listing(), listing);
    if (!hostile.reason) {
        EXPECT_EQ(message, std::nullopt);
        // Through every name it has.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(hex(readBytes(entry.path())), hex(rewrite.after)) << entry.path().filename();
        return;
    }
    const std::string reason = hostile.reason == kTooLarge ? rewrite.tooLarge : hostile.reason;
    const std::string expected = platform::isolated(file.string()) + ": " + reason;
    EXPECT_EQ(message, rewrite.readFailPrefix + expected);
    EXPECT_EQ(untouched(file), stateBefore);
    if (rewrite.load) {
        EXPECT_EQ(rewrite.load(file), "Failed to read " + rewrite.fileName + ": " + expected);
        EXPECT_EQ(untouched(file), stateBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFiles, HostileTarget,
    testing::Combine(testing::ValuesIn(fault_testing::rewrites()), testing::ValuesIn(kHostile)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

bool unnamedFilesWork(const fs::path& dir)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string joinSorted(std::vector<std::string> names)
{
    std::ranges::sort(names);
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

class KilledWrite : public testing::TestWithParam<Rewrite> {};

// Killed while the new copy is written, the command leaves the file old or
// new, never between; nothing stays behind once it runs again, and of what
// lies beside the file only its own stale temporaries are removed. The kill
// comes at a known byte: a file-size limit whose signal is left to end the
// process, half-way through the new content.
TEST_P(KilledWrite, LeavesTheOldOrNewFileAndNoTemporaryAfterTheNextWrite)
{
    const auto& rewrite = GetParam();
    const TempDir dir;
    const auto file = dir / rewrite.fileName;
    const std::string before = fault_testing::grownTo(rewrite, 256u << 10);
    writeBytes(file, before);
    std::string after;
    {
        const TempDir whole;
        writeBytes(whole / rewrite.fileName, before);
        ASSERT_EQ(rewrite.run(whole / rewrite.fileName), std::nullopt);
        after = readBytes(whole / rewrite.fileName);
    }
    // Named as ours for this file, left by a crash: the next write removes it.
    writeBytes(dir / (rewrite.fileName + ".quellmark-Stale9.tmp"), "half a file");
    // Not ours, or not for this file: they stay.
    const std::vector<std::string> others = {rewrite.fileName + ".a1B2c3", rewrite.fileName + ".quellmark-Ab1.tmp",
        rewrite.fileName + ".quellmark-Ab-1_2.tmp", "other.quellmark-Abc123.tmp"};
    for (const auto& other : others)
        writeBytes(dir / other, "someone else's");
    auto kept = others;
    kept.push_back(rewrite.fileName);

    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = after.size() / 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        rewrite.run(file);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the command was not stopped half-way";

    const std::string killed = readBytes(file);
    // Stopped before its rename, so still the old file, byte for byte.
    EXPECT_TRUE(killed == before) << "the file is not the old one";
    const std::regex ours(std::regex_replace(rewrite.fileName, std::regex(R"(\.)"), R"(\.)")
        + R"(\.quellmark-[A-Za-z0-9]{6}\.tmp)");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        const bool known = std::ranges::find(kept, name) != kept.end();
        EXPECT_TRUE(known || std::regex_match(name, ours)) << name << " is not ours";
    }
    if (unnamedFilesWork(dir.path())) {
        auto withStale = kept;
        withStale.push_back(rewrite.fileName + ".quellmark-Stale9.tmp");
        EXPECT_EQ(dir.listing(), joinSorted(withStale)) << "the temporary file had no name, so a kill leaves none";
    }

    EXPECT_EQ(rewrite.run(file), std::nullopt);

    EXPECT_TRUE(readBytes(file) == after) << "the rewrite after the kill is not the whole new file";
    EXPECT_EQ(dir.listing(), joinSorted(kept));
    for (const auto& other : others)
        EXPECT_EQ(readBytes(dir / other), "someone else's") << other;
}

INSTANTIATE_TEST_SUITE_P(BothFiles, KilledWrite, testing::ValuesIn(fault_testing::rewrites()),
    [](const auto& info) { return std::string(info.param.name); });


// Another local user who can write the folder of torrc or Quellmark.ini (a
// shared copy of the program or of the browser) and the user who runs the
// program, whose file elsewhere must never be written through that folder.
class AnotherUser : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            QUELLMARK_SKIP_OUTSIDE_CI("only root can act as two users");
        // The shared folder belongs to the other user; everyone may write it.
        must(::chown(shared.path().c_str(), kDaemon, kNoGroup) == 0 && ::chmod(shared.path().c_str(), 0777) == 0,
            "chown shared folder");
        must(::chown(home.path().c_str(), kNobody, kNoGroup) == 0, "chown home");
        writeBytes(victimFile, "the user's own file\n");
        must(::chown(victimFile.c_str(), kNobody, kNoGroup) == 0, "chown the user's file");
        victimBefore = untouched(victimFile);
    }

    // A link at `name` in `folder` to the user's own file, owned by `owner`.
    fs::path linkOwnedBy(const std::string& name, uid_t owner, const fs::path& folder)
    {
        const auto link = folder / name;
        fs::create_symlink(victimFile, link);
        must(::lchown(link.c_str(), owner, kNoGroup) == 0, "lchown link");
        return link;
    }

    const TempDir shared;
    const TempDir home;
    const fs::path victimFile = home / ".bashrc";
    std::string victimBefore;
};

// The link is refused on the first read of each file and on every write.
TEST_F(AnotherUser, CannotLeadAReadOrWriteIntoTheUsersFilesByALink)
{
    for (const Rewrite& rewrite : fault_testing::rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto link = linkOwnedBy(rewrite.fileName, kDaemon, shared.path());
        const std::string expected = platform::isolated(link.string()) + ": a link owned by another user; not followed";

        EXPECT_EQ(runAsNobody(rewrite.run, link), rewrite.readFailPrefix + expected);
        if (rewrite.load) {
            EXPECT_EQ(runAsNobody(rewrite.load, link), "Failed to read " + rewrite.fileName + ": " + expected);
        }

        EXPECT_EQ(untouched(victimFile), victimBefore);
        EXPECT_EQ(readBytes(victimFile), "the user's own file\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(shared.listing(), rewrite.fileName) << "a temporary file was left";
        fs::remove(link);
    }
}

// The user's own links (to a dotfiles folder, say) and root's keep working,
// in a folder no one else may change.
TEST_F(AnotherUser, LinksOfTheUserOrOfRootAreFollowed)
{
    for (const uid_t owner : {kNobody, uid_t(0)}) {
        for (const Rewrite& rewrite : fault_testing::rewrites()) {
            SCOPED_TRACE(std::string(rewrite.name) + " owned by " + std::to_string(owner));
            writeBytes(victimFile, rewrite.before);
            must(::chown(victimFile.c_str(), kNobody, kNoGroup) == 0, "chown the user's file");
            const auto link = linkOwnedBy(rewrite.fileName, owner, home.path());

            EXPECT_EQ(runAsNobody(rewrite.run, link), std::nullopt);

            EXPECT_EQ(hex(readBytes(victimFile)), hex(rewrite.after));
            EXPECT_TRUE(fs::is_symlink(link));
            fs::remove(link);
        }
    }
}

// The race of a shared folder: torrc is read, then swapped for a link to
// the user's file before it is written. The write must not follow it.
TEST_F(AnotherUser, CannotSwapTorrcForALinkBetweenReadAndWrite)
{
    const auto torrc = shared / "torrc";
    writeBytes(torrc, "ExitNodes {US}\n");
    must(::chown(torrc.c_str(), kDaemon, kNoGroup) == 0 && ::chmod(torrc.c_str(), 0666) == 0, "chown torrc");

    const auto message = pausedAsNobody(
        [&](const std::function<void()>& pause) -> std::optional<std::string> {
            const auto read = platform::readFile(torrc);
            if (!read)
                return "read: " + read.failure().text;
            pause();
            const auto failure = platform::replaceFile(torrc, read.value() + "# the user's torrc, rewritten\n");
            return failure ? std::optional(failure->text) : std::nullopt;
        },
        [&] {
            fs::remove(torrc);
            linkOwnedBy("torrc", kDaemon, shared.path());
        });

    EXPECT_EQ(message, platform::isolated(torrc.string()) + ": a link owned by another user; not followed");
    EXPECT_EQ(untouched(victimFile), victimBefore);
    EXPECT_EQ(readBytes(victimFile), "the user's own file\n");
    EXPECT_EQ(shared.listing(), "torrc");
}

// A swap while the new copy is being written (by the user, say, in a folder
// of the user's own): the name no longer refers to the file that was
// opened, so nothing is renamed over it.
TEST_F(AnotherUser, CannotSwapTheFileWhileItIsWritten)
{
    const auto torrc = home / "torrc";
    writeBytes(torrc, "ExitNodes {US}\n");
    must(::chown(torrc.c_str(), kNobody, kNoGroup) == 0, "chown torrc");

    const auto message = pausedAsNobody(
        [&](const std::function<void()>& pause) -> std::optional<std::string> {
            const auto failure = platform::replaceFile(torrc, [&](platform::ContentWriter& writer) {
                writer.write("ExitNodes {DE}\n");
                pause();
            });
            return failure ? std::optional(failure->text) : std::nullopt;
        },
        [&] {
            fs::rename(torrc, home / "moved away");
            writeBytes(torrc, "another file\n");
        });

    EXPECT_EQ(message, platform::isolated(torrc.string()) + ": another file took its place while it was written; nothing was written");
    EXPECT_EQ(readBytes(torrc), "another file\n");
    EXPECT_EQ(readBytes(home / "moved away"), "ExitNodes {US}\n");
    EXPECT_EQ(home.listing(), ".bashrc moved away torrc");
}

} // namespace
