#pragma once

#include "Win32Driver.h"

#include "support/TempDir.h"

#include "torrc/StartCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace native_test {

// Records what it is asked to open; fails with `failure` when one is set.
class RecordingShell final : public torrc::Shell {
public:
    std::vector<std::filesystem::path> opened;
    std::optional<platform::Failure> failure;
    std::optional<platform::Failure> open(const std::filesystem::path& file) override
    {
        opened.push_back(file);
        return failure;
    }
};

// The native window on a temporary settings folder with a recording shell.
class NativeWindow : public testing::Test {
protected:
    testing_support::TempDir dir;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    Win32Driver w;

    HWND createWindow(bool systemPrompts = false)
    {
        w.open(dir.path(), {systemPrompts, shell});
        return w.window().handle();
    }
};

} // namespace native_test
