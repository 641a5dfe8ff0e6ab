#pragma once

#include "FakeView.h"

#include "window/MainForm.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace window_test {

// The layer on a temporary settings folder, reporting to a FakeView, with a
// shell that only records.
class LayerFixture : public testing::Test {
protected:
    testing_support::TempDir dir;
    FakeView view;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::unique_ptr<window::MainForm> form;

    window::Services services() const;
    // Creates the layer and runs open, as a view does once it is built.
    window::MainForm& open(window::Services with);
    window::MainForm& open() { return open(services()); }
    // Reopens on the same folder after close.
    window::MainForm& reopen();

    // Turns the entry's check over, as a click on its check box does.
    void click(window::List list, std::string_view entry);
    // Types `text` over a field's text, as the user does: the control shows
    // it, then the layer hears of it.
    void type(window::Field field, const std::string& text);
    void addToChosen(const std::vector<std::string>& entries);
    std::vector<std::string> entries(window::List list) const;
    std::vector<std::string> checkedEntries(window::List list) const;
    std::string selected() const;

    // Whether the view shows all the layer holds: every change reached it,
    // and every check that changed lies in a range it was told of.
    testing::AssertionResult viewShowsTheLayer() const;
};

} // namespace window_test
