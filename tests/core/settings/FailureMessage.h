/*
 * Checks that an optional failure message is there, starts with the given prefix and goes on after
 * it, and says in the test output which of these failed.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace settings_testing {

// A message for the user: the fixed prefix, then the system's reason.
inline testing::AssertionResult isFailureMessage(
    const std::optional<std::string>& message, std::string_view prefix)
{
    if (!message)
        return testing::AssertionFailure() << "no message, expected one starting with \"" << prefix << '"';
    if (!message->starts_with(prefix))
        return testing::AssertionFailure() << '"' << *message << "\" does not start with \"" << prefix << '"';
    // The prefix alone would pass starts_with, so the length shows whether a reason follows.
    if (message->size() == prefix.size())
        return testing::AssertionFailure() << '"' << *message << "\" gives no reason";
    return testing::AssertionSuccess();
}

} // namespace settings_testing
