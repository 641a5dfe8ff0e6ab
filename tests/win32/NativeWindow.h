#pragma once

#include "Win32Driver.h"

#include "support/RecordingShell.h"
#include "support/TempDir.h"

#include "start/StartCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace native_test {

using testing_support::RecordingShell;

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
