// Writes that fail for reasons no permission bit explains, so root meets them
// too: a file system that is full, one with no room for a second copy of the
// file, and one mounted read-only.
#include "PrivateTmpfs.h"
#include "Rewrites.h"
#include "SkipOutsideCi.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <tuple>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fault_testing::PrivateTmpfs;
using fault_testing::Rewrite;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::writeBytes;

constexpr std::size_t kSize = 64 * 1024;

struct Fault {
    const char* name;
    int error;
    // Puts the file there, then breaks the file system under it.
    void (*arrange)(const PrivateTmpfs& tmpfs, const fs::path& file, const std::string& bytes);
};

const Fault kFaults[] = {
    {"Full", ENOSPC,
        [](const PrivateTmpfs& tmpfs, const fs::path& file, const std::string& bytes) {
            writeBytes(file, bytes);
            tmpfs.fill();
        }},
    {"NoRoomForASecondCopy", ENOSPC,
        [](const PrivateTmpfs&, const fs::path& file, const std::string& bytes) { writeBytes(file, bytes); }},
    {"ReadOnly", EROFS,
        [](const PrivateTmpfs& tmpfs, const fs::path& file, const std::string& bytes) {
            writeBytes(file, bytes);
            tmpfs.makeReadOnly();
        }},
};

void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class FileSystemFault : public testing::TestWithParam<std::tuple<Rewrite, Fault>> {};

TEST_P(FileSystemFault, WriteFailsWithTheSystemsReasonAndTheOldFileStays)
{
    const auto& [rewrite, fault] = GetParam();
    auto mounted = PrivateTmpfs::mount(kSize);
    if (auto* why = std::get_if<std::string>(&mounted))
        QUELLMARK_SKIP_OUTSIDE_CI("no tmpfs can be mounted here: " << *why);
    const auto& tmpfs = *std::get<std::unique_ptr<PrivateTmpfs>>(mounted);
    std::cout << "[  tmpfs   ] " << kSize / 1024 << " KiB mounted " << PrivateTmpfs::how() << '\n';

    // The old file takes more than half the space: both copies cannot fit.
    const bool large = std::string_view(fault.name) == "NoRoomForASecondCopy";
    const std::string before = large ? fault_testing::grownTo(rewrite, kSize / 2 + 4096) : rewrite.before;
    const auto file = tmpfs.path() / rewrite.fileName;
    fault.arrange(tmpfs, file, before);
    const std::string listing = tmpfs.listing();

    const auto message = rewrite.run(file);

    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, rewrite.failPrefix + platform::isolated(file.string()) + ": " + std::strerror(fault.error));
    EXPECT_EQ(hex(readBytes(file)), hex(before));
    EXPECT_EQ(tmpfs.listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(BothFiles, FileSystemFault,
    testing::Combine(testing::ValuesIn(fault_testing::rewrites()), testing::ValuesIn(kFaults)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

// A file many times the size of the write buffer: the disk fills part-way
// through the new copy, after much of it has gone out.
TEST(FileSystemFault, DiskFullPartWayThroughALargeFileLeavesItIntact)
{
    constexpr std::size_t kLargeSize = 512 * 1024;
    for (const auto& rewrite : fault_testing::rewrites()) {
        auto mounted = PrivateTmpfs::mount(kLargeSize);
        if (auto* why = std::get_if<std::string>(&mounted))
            QUELLMARK_SKIP_OUTSIDE_CI("no tmpfs can be mounted here: " << *why);
        const auto& tmpfs = *std::get<std::unique_ptr<PrivateTmpfs>>(mounted);
        const auto file = tmpfs.path() / rewrite.fileName;
        const std::string before = fault_testing::grownTo(rewrite, kLargeSize * 5 / 8);
        writeBytes(file, before);

        const auto message = rewrite.run(file);

        ASSERT_TRUE(message.has_value()) << rewrite.name;
        EXPECT_EQ(*message, rewrite.failPrefix + platform::isolated(file.string()) + ": " + std::strerror(ENOSPC));
        EXPECT_TRUE(readBytes(file) == before) << rewrite.name << ": the old file changed";
        EXPECT_EQ(tmpfs.listing(), rewrite.fileName) << rewrite.name;
    }
}

// A file with a second name is rewritten in place; on a full disk that
// rewrite must fail before writing a byte (its room is taken first, so no
// crash can leave it half new) and leave the old bytes under both names. The
// file fills its last page and its new content needs one more, so the disk
// is full exactly where the new content goes past it.
TEST(FileSystemFault, InPlaceRewriteOnAFullDiskLeavesBothNamesOld)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto roundedUp = [page](std::size_t size) { return (size + page - 1) / page * page; };
    int tried = 0;
    for (const auto& rewrite : fault_testing::rewrites()) {
        std::string before = rewrite.before;
        std::string after;
        for (; before.size() < kSize / 4; before += rewrite.keptLine) {
            const testing_support::TempDir whole;
            writeBytes(whole / rewrite.fileName, before);
            ASSERT_EQ(rewrite.run(whole / rewrite.fileName), std::nullopt) << rewrite.name;
            after = readBytes(whole / rewrite.fileName);
            if (after.size() > roundedUp(before.size()))
                break;
        }
        if (after.size() <= roundedUp(before.size()))
            continue; // its new content is never longer than its old
        ++tried;
        auto mounted = PrivateTmpfs::mount(kSize);
        if (auto* why = std::get_if<std::string>(&mounted))
            QUELLMARK_SKIP_OUTSIDE_CI("no tmpfs can be mounted here: " << *why);
        const auto& tmpfs = *std::get<std::unique_ptr<PrivateTmpfs>>(mounted);
        const auto file = tmpfs.path() / rewrite.fileName;
        writeBytes(file, before);
        fs::create_hard_link(file, tmpfs.path() / "other name");
        // Any write, even one undone, would move this time on.
        const auto untouched = fs::last_write_time(file) - std::chrono::hours(1);
        fs::last_write_time(file, untouched);
        tmpfs.fill();

        const auto message = rewrite.run(file);

        ASSERT_TRUE(message.has_value()) << rewrite.name;
        EXPECT_EQ(*message, rewrite.failPrefix + platform::isolated(file.string()) + ": " + std::strerror(ENOSPC));
        EXPECT_TRUE(readBytes(file) == before) << rewrite.name << ": the old file changed";
        EXPECT_TRUE(readBytes(tmpfs.path() / "other name") == before) << rewrite.name << ": its other name changed";
        EXPECT_TRUE(fs::last_write_time(file) == untouched)
            << rewrite.name << ": written to before the disk was found full";
    }
    EXPECT_GT(tried, 0) << "no file whose new content needs another page";
}

// With room again the same command succeeds: the fault above was the reason.
TEST(FileSystemFault, RewriteSucceedsOnceThereIsRoom)
{
    for (const auto& rewrite : fault_testing::rewrites()) {
        auto mounted = PrivateTmpfs::mount(kSize);
        if (auto* why = std::get_if<std::string>(&mounted))
            QUELLMARK_SKIP_OUTSIDE_CI("no tmpfs can be mounted here: " << *why);
        const auto& tmpfs = *std::get<std::unique_ptr<PrivateTmpfs>>(mounted);
        const auto file = tmpfs.path() / rewrite.fileName;
        writeBytes(file, rewrite.before);
        tmpfs.fill();
        ASSERT_TRUE(rewrite.run(file).has_value()) << rewrite.name;
        fs::remove(tmpfs.path() / "filler");

        EXPECT_EQ(rewrite.run(file), std::nullopt) << rewrite.name;
        EXPECT_EQ(hex(readBytes(file)), hex(rewrite.after)) << rewrite.name;
        EXPECT_EQ(tmpfs.listing(), rewrite.fileName) << rewrite.name;
    }
}

} // namespace
