/*
 * Feeds byte strings held in memory to text::LineReader and compares the lines it gives with the
 * expected ones. CR, LF and CR LF each end one line, and a final line end adds no empty line after
 * it. The last test calls the reader again once its input is used up.
 */
#include "text/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> linesOf(std::string_view bytes)
{
    std::vector<std::string> lines;
    text::LineReader reader(bytes);
    while (const auto line = reader.next())
        lines.emplace_back(*line);
    return lines;
}

struct Case {
    std::string_view bytes;
    std::vector<std::string> lines;
};

TEST(LineReader, SplitsAtEveryKindOfLineEnd)
{
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        // LF then CR is two line ends, not one.
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\nb\r", {"a", "", "b"}},
        {"one\rtwo\r\nthree\nfour", {"one", "two", "three", "four"}},
        {std::string_view("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    // Printed as a std::string, a failing input shows its CR, LF and NUL bytes as escapes.
    for (const auto& [bytes, lines] : cases)
        EXPECT_EQ(linesOf(bytes), lines) << testing::PrintToString(std::string(bytes));
}

TEST(LineReader, StaysDoneAfterTheLastLine)
{
    text::LineReader reader("x\r");
    EXPECT_EQ(reader.next(), "x");
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_EQ(reader.next(), std::nullopt);
}

} // namespace
