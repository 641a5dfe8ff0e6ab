// torrc and Quellmark.ini where another user could put another file in their
// place: refused before anything is written, and a read tied to its write.
// The user who runs the program is nobody; the other user is daemon.
#include "Rewrites.h"
#include "SkipOutsideCi.h"
#include "StoppedAtOpen.h"
#include "TwoUsers.h"

#include "platform/Platform.h"
#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace fault_testing;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

class Swappable : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            QUELLMARK_SKIP_OUTSIDE_CI("only root can act as two users");
        must(::chmod(top.path().c_str(), 0755) == 0, "chmod top");
    }

    // A folder under `top` with this owner, group and mode.
    fs::path folder(const fs::path& path, uid_t owner, gid_t group, mode_t mode)
    {
        fs::create_directories(path);
        must(::chown(path.c_str(), owner, group) == 0 && ::chmod(path.c_str(), mode) == 0, "arrange folder");
        return path;
    }

    // The file the command rewrites, the user's own, in `dir`.
    fs::path usersFile(const fs::path& dir, const Rewrite& rewrite)
    {
        const auto file = dir / rewrite.fileName;
        writeBytes(file, rewrite.before);
        must(::chown(file.c_str(), kNobody, kNoGroup) == 0, "chown file");
        return file;
    }

    const TempDir top;
};

struct SharedFolder {
    const char* name;
    uid_t owner;
    mode_t mode;
    const char* reason;
};

// A folder above the file, and above the user's own folder that holds it.
const SharedFolder kShared[] = {
    {"WritableByAll", 0, 0777, "other users can write to this folder, so they could swap the files in it"},
    {"WritableByItsGroup", 0, 0775, "other users can write to this folder, so they could swap the files in it"},
    {"OfAnotherUser", kDaemon, 0755, "this folder belongs to another user, who could swap the files in it"},
};

TEST_F(Swappable, AFolderAboveTheFileThatOthersMayChangeIsRefused)
{
    for (const Rewrite& rewrite : rewrites()) {
        for (const SharedFolder& shared : kShared) {
            SCOPED_TRACE(std::string(rewrite.name) + " under " + shared.name);
            const auto above = folder(top / shared.name, shared.owner, kNoGroup, shared.mode);
            const auto own = folder(above / "tor-browser", kNobody, kNoGroup, 0755);
            const auto file = usersFile(own, rewrite);
            const std::string before = untouched(file);

            EXPECT_EQ(runAsNobody(rewrite.run, file),
                rewrite.readFailPrefix + platform::isolated(above.string()) + ": " + shared.reason);
            EXPECT_EQ(untouched(file), before);
            EXPECT_EQ(TempDir::listingOf(own), rewrite.fileName);
            fs::remove_all(above);
        }
    }
}

// /tmp's sticky bit keeps others from renaming the user's entries there.
TEST_F(Swappable, AStickyFolderOthersMayWriteKeepsWorking)
{
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto sticky = folder(top / "tmp", 0, 0, 01777);
        const auto own = folder(sticky / "nobody", kNobody, kNoGroup, 0700);
        const auto file = usersFile(sticky, rewrite);
        const auto inOwn = usersFile(own, rewrite);

        EXPECT_EQ(runAsNobody(rewrite.run, file), std::nullopt);
        EXPECT_EQ(runAsNobody(rewrite.run, inOwn), std::nullopt);

        EXPECT_EQ(hex(readBytes(file)), hex(rewrite.after));
        EXPECT_EQ(hex(readBytes(inOwn)), hex(rewrite.after));
        fs::remove_all(sticky);
    }
}

// With fs.protected_hardlinks=0 another user can give a file of the user's
// a second name in a folder both may write: writing through it would
// change that file.
TEST_F(Swappable, AHardLinkInAFolderOthersMayWriteIsRefused)
{
    const auto home = folder(top / "home", kNobody, kNoGroup, 0700);
    const auto victim = home / ".bashrc";
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto sticky = folder(top / "tmp", 0, 0, 01777);
        writeBytes(victim, rewrite.before);
        must(::chown(victim.c_str(), kNobody, kNoGroup) == 0, "chown the user's file");
        const auto link = sticky / rewrite.fileName;
        fs::create_hard_link(victim, link);
        const std::string before = untouched(victim);

        EXPECT_EQ(runAsNobody(rewrite.run, link),
            rewrite.readFailPrefix + platform::isolated(link.string())
                + ": the file has more than one name, in a folder other users can write to");
        EXPECT_EQ(untouched(victim), before);
        EXPECT_EQ(hex(readBytes(victim)), hex(rewrite.before));
        fs::remove_all(sticky);
    }
}

// A link of the other user's above the file, in a folder that user may
// write, to a folder of the user's: followed by no read and no write.
TEST_F(Swappable, ALinkOfAnotherUserAboveTheFileIsNotFollowed)
{
    const auto shared = folder(top / "shared", kDaemon, kNoGroup, 0777);
    const auto own = folder(top / "own", kNobody, kNoGroup, 0700);
    const auto link = shared / "tor-browser";
    fs::create_directory_symlink(own, link);
    must(::lchown(link.c_str(), kDaemon, kNoGroup) == 0, "lchown link");
    const std::string expected = platform::isolated(link.string()) + ": a link owned by another user; not followed";
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto file = usersFile(own, rewrite);
        const std::string before = untouched(file);

        EXPECT_EQ(runAsNobody(rewrite.run, link / rewrite.fileName), rewrite.readFailPrefix + expected);
        if (rewrite.load) {
            EXPECT_EQ(runAsNobody(rewrite.load, link / rewrite.fileName),
                "Failed to read " + rewrite.fileName + ": " + expected);
        }
        EXPECT_EQ(untouched(file), before);
    }
}

// Read, then written by the user nobody; in between, `act` (as root) swaps
// what the path leads to. What the write did, as the user is told.
std::optional<std::string> readThenWrite(const Rewrite& rewrite, const fs::path& file, const std::function<void()>& act)
{
    const bool isTorrc = rewrite.fileName == "torrc";
    return pausedAsNobody(
        [&](const std::function<void()>& pause) -> std::optional<std::string> {
            std::optional<platform::Failure> failure;
            if (isTorrc) {
                auto read = torrc::readTorrcToEdit(file);
                if (!read)
                    return "read: " + read.failure().text;
                torrc::editExitNodes(read.value().text, {"DE = Germany", "NL = Netherlands"});
                pause();
                failure = torrc::writeTorrc(read.value());
            } else {
                auto read = platform::readToReplace(file, platform::IfMissing::Create);
                if (!read)
                    return "read: " + read.failure().text;
                pause();
                failure = platform::replaceFile(read.value(),
                    [&](platform::ContentWriter& writer) { writer.write(rewrite.after); });
            }
            return failure ? std::optional(failure->text) : std::nullopt;
        },
        act);
}

// The user's folder is renamed and a link of the user's own to another of
// the user's folders put in its place (a swap only the user or root can
// make where folders above are safe): the file read is the file written.
TEST_F(Swappable, AFolderSwappedAfterTheReadLeadsTheWriteNowhereElse)
{
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto home = folder(top / "home", kNobody, kNoGroup, 0755);
        const auto own = folder(home / "tor-browser", kNobody, kNoGroup, 0755);
        const auto elsewhere = folder(home / ".bashrc.d", kNobody, kNoGroup, 0755);
        const auto file = usersFile(own, rewrite);

        const auto message = readThenWrite(rewrite, file, [&] {
            fs::rename(own, home / "moved");
            fs::create_directory_symlink(elsewhere, own);
            must(::lchown(own.c_str(), kNobody, kNoGroup) == 0, "lchown link");
        });

        EXPECT_EQ(message, std::nullopt);
        EXPECT_EQ(hex(readBytes(home / "moved" / rewrite.fileName)), hex(rewrite.after));
        EXPECT_EQ(TempDir::listingOf(elsewhere), "");
        fs::remove_all(home);
    }
}

// The name is given to another file between the read and the write: that
// file is left as it is, and so is the one read.
TEST_F(Swappable, AFileSwappedAfterTheReadIsNotWritten)
{
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto own = folder(top / "own", kNobody, kNoGroup, 0755);
        const auto file = usersFile(own, rewrite);

        const auto message = readThenWrite(rewrite, file, [&] {
            fs::rename(file, own / "Moved");
            writeBytes(file, "another file\n");
        });

        EXPECT_EQ(message,
            platform::isolated(file.string()) + ": another file took its place while it was read; nothing was written");
        EXPECT_EQ(readBytes(file), "another file\n");
        EXPECT_EQ(hex(readBytes(own / "Moved")), hex(rewrite.before));
        EXPECT_EQ(TempDir::listingOf(own), "Moved " + rewrite.fileName);
        fs::remove_all(own);
    }
}

// The same swap, made after the name was last looked at and before the file
// is opened for writing: no pause falls there, so the system stops the
// command as it opens the file.
TEST_F(Swappable, AFileSwappedAsItIsOpenedForWritingIsNotWritten)
{
    for (const Rewrite& rewrite : rewrites()) {
        SCOPED_TRACE(rewrite.name);
        const auto own = folder(top / "own", kNobody, kNoGroup, 0755);
        const auto file = usersFile(own, rewrite);
        // The user's own, so that the open for writing succeeds.
        const auto other = own / "another";
        writeBytes(other, "another file\n");
        must(::chown(other.c_str(), kNobody, kNoGroup) == 0, "chown another");
        const std::string otherBefore = untouched(other);
        const std::string names = TempDir::listingOf(own);

        const auto traced = stoppedAtOpenForWrite(rewrite.run, file,
            [&] { must(::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0, "swap"); });
        if (traced.refused)
            QUELLMARK_SKIP_OUTSIDE_CI("the system does not let the command be traced: " + *traced.refused);

        EXPECT_TRUE(traced.acted) << "the file was never opened for writing";
        EXPECT_EQ(traced.message,
            rewrite.failPrefix + platform::isolated(file.string())
                + ": another file took its place while it was read; nothing was written");
        EXPECT_EQ(untouched(file), otherBefore);
        EXPECT_EQ(readBytes(file), "another file\n");
        EXPECT_EQ(hex(readBytes(other)), hex(rewrite.before));
        EXPECT_EQ(TempDir::listingOf(own), names);
        fs::remove_all(own);
    }
}

// Quellmark.ini that is not there yet is created in the folder read, or not
// at all when a file appeared meanwhile.
TEST_F(Swappable, ANewFileIsCreatedWhereItWasLookedFor)
{
    const auto home = folder(top / "home", kNobody, kNoGroup, 0755);
    const auto own = folder(home / "quellmark", kNobody, kNoGroup, 0755);
    const auto elsewhere = folder(home / ".bashrc.d", kNobody, kNoGroup, 0755);
    const Rewrite& ini = rewrites().at(1);

    const auto message = readThenWrite(ini, own / "Quellmark.ini", [&] {
        fs::rename(own, home / "moved");
        fs::create_directory_symlink(elsewhere, own);
    });

    EXPECT_EQ(message, std::nullopt);
    EXPECT_EQ(hex(readBytes(home / "moved" / "Quellmark.ini")), hex(ini.after));
    EXPECT_EQ(TempDir::listingOf(elsewhere), "");

    fs::remove(own);
    fs::rename(home / "moved", own);
    fs::remove(own / "Quellmark.ini");
    const auto appeared = readThenWrite(ini, own / "Quellmark.ini", [&] { writeBytes(own / "Quellmark.ini", "x\n"); });
    EXPECT_EQ(appeared,
        platform::isolated((own / "Quellmark.ini").string())
            + ": another file took its place while it was read; nothing was written");
    EXPECT_EQ(readBytes(own / "Quellmark.ini"), "x\n");
}

// A file torrc includes counts as torrc: one another user could swap or
// change is a read failure that names it.
TEST_F(Swappable, AnIncludedFileOthersMayChangeIsRefused)
{
    const auto shared = folder(top / "shared", kDaemon, kNoGroup, 0777);
    const auto own = folder(top / "own", kNobody, kNoGroup, 0755);
    struct Case {
        const char* name;
        fs::path file;
        uid_t owner;
        mode_t mode;
        fs::path named;
        const char* reason;
    };
    const Case cases[] = {
        {"InAFolderOthersMayWrite", shared / "extra.conf", kNobody, 0644, shared,
            "this folder belongs to another user, who could swap the files in it"},
        {"WritableByAll", own / "writable.conf", kNobody, 0666, own / "writable.conf",
            "other users can write to this file"},
        {"OfAnotherUser", own / "theirs.conf", kDaemon, 0644, own / "theirs.conf",
            "this file belongs to another user, who can change it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.file, "ExitNodes {RU}\n");
        must(::chown(c.file.c_str(), c.owner, kNoGroup) == 0 && ::chmod(c.file.c_str(), c.mode) == 0, "arrange");
        const auto message = pausedAsNobody(
            [&](const std::function<void()>&) -> std::optional<std::string> {
                const auto text = torrc::readTorrc(c.file);
                return text ? std::nullopt : std::optional(text.failure().text);
            },
            [] {});
        EXPECT_EQ(message, platform::isolated(c.named.string()) + ": " + c.reason);
    }

    const auto folderMessage = [](const fs::path& dir) {
        return pausedAsNobody(
            [&](const std::function<void()>&) -> std::optional<std::string> {
                const auto failure = platform::othersCouldChangeFolder(dir);
                return failure ? std::optional(failure->text) : std::nullopt;
            },
            [] {});
    };
    EXPECT_EQ(folderMessage(shared),
        platform::isolated(shared.string()) + ": this folder belongs to another user, who could swap the files in it");
    const auto sticky = folder(top / "tmp", 0, 0, 01777);
    EXPECT_EQ(folderMessage(sticky),
        platform::isolated(sticky.string())
            + ": other users can write to this folder, so they could swap the files in it");
    EXPECT_EQ(folderMessage(own), std::nullopt);
}

} // namespace
