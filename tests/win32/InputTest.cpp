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
    w.clickCheck("catalogue", "NL = Netherlands");
    w.spaceOn("catalogue", "DE = Germany");
    EXPECT_EQ(w.checkedEntries("catalogue"), (Strings{"DE = Germany", "NL = Netherlands"}));
    EXPECT_EQ(w.text("checkedSummary"), "Select: DE, NL");
    // A click on the text selects; only the box and Space check.
    EXPECT_EQ(w.selectedLeftEntry(), "DE = Germany");

    w.press("catalogue", VK_SPACE);
    w.clickCheck("catalogue", "NL = Netherlands");
    EXPECT_TRUE(w.checkedEntries("catalogue").empty());
    EXPECT_EQ(w.text("checkedSummary"), "Select: 0");

    w.clickCheck("catalogue", "SE = Sweden");
    w.click("addChecked");
    w.spaceOn("chosen", "SE = Sweden");
    EXPECT_EQ(w.checkedEntries("chosen"), Strings{"SE = Sweden"});
    w.click("removeChecked");
    EXPECT_TRUE(w.entries("chosen").empty());
}

TEST_F(Input, BrowseOpensTheDialogInTorBrowsersFoldersForItsOneFile)
{
    createWindow();
    w.click("browseExecutable");
    w.click("browseConfiguration");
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
