/*
 * Checks that a ContentWriter passes what it is given to its sink complete and in order, and that
 * it stops at the sink's first refusal. A RecordingSink keeps a copy of each hand-on, which the
 * tests compare with what they wrote. They read that record only after finish, the last call on a
 * writer.
 */
#include "platform/ContentWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a sink received, hand-on by hand-on; it fails from the given one on.
struct RecordingSink {
    std::vector<std::string> received;
    // The number of hand-ons that succeed before the first failure; the default never fails.
    std::size_t failFrom = SIZE_MAX;

    platform::ContentWriter::Sink sink()
    {
        // The function holds a pointer to this object, which must therefore outlive the writer and
        // stay where it is.
        return [this](std::string_view bytes) {
            received.emplace_back(bytes);
            // The count already includes this hand-on, so a refused one is recorded as well: with
            // failFrom 1 the second returns false.
            return received.size() <= failFrom;
        };
    }
    std::string joined() const
    {
        std::string all;
        for (const auto& bytes : received)
            all += bytes;
        return all;
    }
};

// Each piece has its own letter, so swapped pieces show: sizes 1, 2, 3 give "a", "bb", "ccc".
std::vector<std::string> piecesOfSizes(std::initializer_list<std::size_t> sizes)
{
    std::vector<std::string> pieces;
    char fill = 'a';
    for (auto size : sizes)
        pieces.emplace_back(size, fill++);
    return pieces;
}

constexpr std::size_t kK = 1024;

TEST(ContentWriter, HandsOnEveryByteInOrder)
{
    // Sizes lie below, at and beyond 64 KiB, singly and summed; no pieces and an empty piece must
    // hand on nothing.
    const std::vector<std::vector<std::string>> cases = {
        {},
        piecesOfSizes({0}),
        piecesOfSizes({1, 2, 3}),
        piecesOfSizes({64 * kK}),
        piecesOfSizes({64 * kK - 1, 1, 1}),
        piecesOfSizes({10, 200 * kK, 10}),
        piecesOfSizes({40 * kK, 40 * kK, 40 * kK, 40 * kK}),
    };
    for (const auto& pieces : cases) {
        RecordingSink sink;
        platform::ContentWriter writer(sink.sink());
        std::string expected;
        for (const auto& piece : pieces) {
            writer.write(piece);
            expected += piece;
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(sink.joined(), expected) << pieces.size() << " pieces";
        for (const auto& bytes : sink.received)
            EXPECT_FALSE(bytes.empty()) << "nothing is handed on empty";
    }
}

TEST(ContentWriter, StopsAtTheFirstFailedHandOn)
{
    RecordingSink sink;
    sink.failFrom = 1;
    platform::ContentWriter writer(sink.sink());
    for (const auto& piece : piecesOfSizes({40 * kK, 40 * kK, 40 * kK, 100 * kK, 5}))
        writer.write(piece);

    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.finish());
    // One accepted and one refused hand-on; later writes and finish add none.
    EXPECT_EQ(sink.received.size(), 2u) << "nothing more after the failure";
}

} // namespace
