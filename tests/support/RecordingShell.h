#pragma once

#include "start/StartCommand.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {

// The shell of every test that asks what was opened: it writes down each
// request, then hands it on to `forwardTo` (the system's shell, for a test
// that also wants the program really started) or answers with `failure`.
// "Nothing was started" is then an empty record, not a marker file that has
// not turned up yet.
class RecordingShell : public start::Shell {
public:
    RecordingShell() = default;
    explicit RecordingShell(std::shared_ptr<start::Shell> forwardTo) : m_forwardTo(std::move(forwardTo)) {}

    std::optional<platform::Failure> check(const std::filesystem::path& file) override
    {
        return m_forwardTo ? m_forwardTo->check(file) : std::nullopt;
    }

    std::optional<platform::Failure> open(const std::filesystem::path& file) override
    {
        if (onOpen)
            onOpen();
        opened.push_back(file);
        return m_forwardTo ? m_forwardTo->open(file) : failure;
    }

    std::vector<std::filesystem::path> opened;
    std::optional<platform::Failure> failure; // the answer when nothing is forwarded
    std::function<void()> onOpen;             // runs first, to throw

private:
    std::shared_ptr<start::Shell> m_forwardTo;
};

} // namespace testing_support
