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
    EXPECT_EQ(w.selectedEntry("catalogue"), "DE = Germany");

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

} // namespace
} // namespace native_test
