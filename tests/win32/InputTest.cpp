// How the native controls take the user's mouse and keys: the parts of the
// window that the shared behaviour cases reach only through the driver.

#include "NativeWindow.h"

#include "window/Layout.h"

namespace native_test {
namespace {

using Strings = std::vector<std::string>;

class Input : public NativeWindow {};

TEST_F(Input, CheckBoxesToggleByClickAndBySpaceOnTheFocusedEntry)
{
    createWindow();
    w.clickCheck("LeftListBox", "NL = Netherlands");
    w.spaceOn("LeftListBox", "DE = Germany");
    EXPECT_EQ(w.checkedEntries("LeftListBox"), (Strings{"DE = Germany", "NL = Netherlands"}));
    EXPECT_EQ(w.text("SelectLabel"), "Select: DE, NL");
    // A click on the text selects; only the box and Space check.
    EXPECT_EQ(w.selectedLeftEntry(), "DE = Germany");

    w.press("LeftListBox", VK_SPACE);
    w.clickCheck("LeftListBox", "NL = Netherlands");
    EXPECT_TRUE(w.checkedEntries("LeftListBox").empty());
    EXPECT_EQ(w.text("SelectLabel"), "Select: 0");

    w.clickCheck("LeftListBox", "SE = Sweden");
    w.click("RightButton");
    w.spaceOn("RightListBox", "SE = Sweden");
    EXPECT_EQ(w.checkedEntries("RightListBox"), Strings{"SE = Sweden"});
    w.click("LeftButton");
    EXPECT_TRUE(w.entries("RightListBox").empty());
}

TEST_F(Input, EnterInTheFilterSearchesAgainAfterTheUserMovedTheSelection)
{
    createWindow();
    w.type("FilterEdit", "ge");
    EXPECT_EQ(w.selectedLeftEntry(), "AR = Argentina");
    w.spaceOn("LeftListBox", "ZW = Zimbabwe");
    EXPECT_EQ(w.selectedLeftEntry(), "ZW = Zimbabwe");
    w.pressEnter("FilterEdit");
    EXPECT_EQ(w.selectedLeftEntry(), "AR = Argentina");
    EXPECT_TRUE(w.entryInView("LeftListBox", "AR = Argentina"));
    EXPECT_EQ(w.text("FilterEdit"), "ge") << "Enter adds nothing to the text";
    EXPECT_EQ(w.focusedControl(), "FilterEdit");
}

TEST_F(Input, BrowseOpensTheDialogInTorBrowsersFoldersForItsOneFile)
{
    createWindow();
    w.click("ExecutableButton");
    w.click("ConfigurationButton");
    ASSERT_EQ(w.fileRequests().size(), 2u);
    const struct {
        const char* folder;
        const char* fileName;
    } expected[] = {{"C:\\Program Files\\Tor Browser\\Browser", "firefox.exe"},
        {"C:\\Program Files\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor", "torrc"}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(w.fileRequests()[i].title, "Quellmark");
        EXPECT_EQ(w.fileRequests()[i].folder, expected[i].folder);
        EXPECT_EQ(w.fileRequests()[i].fileName, expected[i].fileName);
    }
}

} // namespace
} // namespace native_test
