#pragma once

#include "platform/Failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

constexpr std::string_view kNulInPath = "the path holds a NUL character, which no file name can hold";

// The failure names the file, then gives the system's reason as it is.
inline testing::AssertionResult mentions(const std::optional<platform::Failure>& failure, const std::string& reason)
{
    if (!failure)
        return testing::AssertionFailure() << "no failure, expected \"" << reason << '"';
    if (!failure->text.ends_with(": " + reason))
        return testing::AssertionFailure() << '"' << failure->text << "\" does not end with \"" << reason << '"';
    return testing::AssertionSuccess();
}

} // namespace testing_support
