/*
 * Checks how the window finds an unpacked Tor Browser and fills the executable and torrc boxes,
 * both when it opens and after a browse. layOut builds the folder tree in a temporary directory,
 * and browserOf and torrcOf rebuild the same paths as the text expected in the boxes. openWithHome
 * turns a directory into the list of usual places and opens the window with it, so the tree must
 * be laid out before that call. The results are read from the form's fields and log.
 */
#include "LayerFixture.h"

#include "platform/Failure.h"
#include "platform/UserFolders.h"
#include "support/Bytes.h"

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using window::Field;
using Strings = std::vector<std::string>;

#ifdef _WIN32
constexpr const char* kBrowser = "firefox.exe";
#else
// The default for both layOut and browserOf, so that the file written and the path expected agree.
constexpr const char* kBrowser = "start-tor-browser";
#endif

// A Tor Browser laid out as its archive unpacks it.
void layOut(const fs::path& root, const char* browser = kBrowser)
{
    // Creates Browser on the way down as well, which the write of the browser file below relies
    // on.
    fs::create_directories(root / "Browser" / "TorBrowser" / "Data" / "Tor");
    testing_support::writeBytes(root / "Browser" / browser, "browser");
    // An empty torrc is enough for the tree to count as a whole Tor Browser; the tests need its
    // presence, not its content.
    testing_support::writeBytes(root / "Browser" / "TorBrowser" / "Data" / "Tor" / "torrc", "");
}

std::string browserOf(const fs::path& root, const char* browser = kBrowser)
{
    // Joined with the system's own separator, so a root holding "/" on Windows would give a mixed
    // path; callers there pass it through make_preferred first.
    return (root / "Browser" / browser).string();
}

std::string torrcOf(const fs::path& root)
{
    return (root / "Browser" / "TorBrowser" / "Data" / "Tor" / "torrc").string();
}

class FindTorBrowser : public window_test::LayerFixture {
protected:
    testing_support::TempDir home;

    // The system's places for a profile with its folders in `at`.
    window::MainForm& openWithHome(const fs::path& at)
    {
        // Starts from the fixture's services and replaces just the places to search.
        auto with = services();
        with.torBrowserPlaces = window::usualTorBrowserPlaces(
            platform::UserFolders{at, at / "Desktop", at / "AppData" / "Local", at / "Program Files"});
        return open(with);
    }
    window::MainForm& openWithHome() { return openWithHome(home.path()); }
};

#ifdef _WIN32
const Strings kPlaces = {"Desktop/Tor Browser", "AppData/Local/Tor Browser", "Program Files/Tor Browser"};
#else
// Relative to the profile directory. Other tests use entries 0 and 1, and the link test needs
// entry 0 to lie directly in the profile, because it creates no parent folder for the link.
const Strings kPlaces
    = {"tor-browser", "Desktop/tor-browser", "Downloads/tor-browser", ".local/share/torbrowser/tbb/x86_64/tor-browser",
        ".var/app/com.github.micahflee.torbrowser-launcher/data/torbrowser/tbb/x86_64/tor-browser"};
#endif

TEST_F(FindTorBrowser, OnFirstStartFillsBothBoxesFromTheOneFound)
{
    for (const auto& place : kPlaces) {
        // A new profile for each place, so that exactly one Tor Browser is there to be found; with
        // a shared one the second round would find two and fill nothing.
        const testing_support::TempDir profile;
        const fs::path root = (profile / place).make_preferred(); // as Windows writes it
        layOut(root);
        openWithHome(profile.path());
        EXPECT_EQ(form->fieldText(Field::Executable), browserOf(root)) << place;
        EXPECT_EQ(form->fieldText(Field::Configuration), torrcOf(root)) << place;
        EXPECT_EQ(form->logLines(), Strings{"Tor Browser found in " + platform::isolated(root.string())}) << place;
        EXPECT_TRUE(viewShowsTheLayer()) << place;
    }
}

TEST_F(FindTorBrowser, TakesNothingThatIsNotOneWholeTorBrowser)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets its
        // profile directory as the argument.
        void (*arrange)(const fs::path& home);
        bool settingsSaved;
        Strings log;
    };
    const Case cases[] = {
        {"no torrc",
            [](const fs::path& at) {
                // The whole tree is built first and one file then taken away, so nothing but that
                // file can be the reason for the empty boxes.
                layOut(at / kPlaces[0]);
                fs::remove(torrcOf(at / kPlaces[0]));
            },
            false, {}},
        {"no browser",
            [](const fs::path& at) {
                layOut(at / kPlaces[0]);
                fs::remove(browserOf(at / kPlaces[0]));
            },
            false, {}},
        {"elsewhere", [](const fs::path& at) { layOut(at / "Documents" / "tor-browser"); }, false, {}},
        {"settings saved before", [](const fs::path& at) { layOut(at / kPlaces[0]); }, true, {}},
    };
    for (const auto& c : cases) {
        const testing_support::TempDir profile;
        c.arrange(profile.path());
        // Written before the window opens, since its presence is what makes this no first start.
        // It holds a country but no paths, so the boxes stay empty because the search is not made,
        // not because saved paths replaced its result.
        if (c.settingsSaved)
            testing_support::writeBytes(dir / "Quellmark.ini", "[Quellmark]\r\nExit=DE\r\n");
        openWithHome(profile.path());
        EXPECT_EQ(form->fieldText(Field::Executable), "") << c.name;
        EXPECT_EQ(form->fieldText(Field::Configuration), "") << c.name;
        EXPECT_EQ(form->logLines(), c.log) << c.name;
        // Gives the next case a first start again; removing a file that does not exist is not an
        // error here.
        fs::remove(dir / "Quellmark.ini");
    }
}

TEST_F(FindTorBrowser, TwoFoundFillNothingAndTheLogNamesBoth)
{
    const fs::path first = (home / kPlaces[0]).make_preferred();
    const fs::path second = (home / kPlaces[1]).make_preferred();
    layOut(first);
    layOut(second);
    openWithHome();
    EXPECT_EQ(form->fieldText(Field::Executable), "");
    EXPECT_EQ(form->fieldText(Field::Configuration), "");
    // One line names both, in the order of kPlaces.
    EXPECT_EQ(form->logLines(),
        Strings{"Tor Browser found in 2 places, none taken: " + platform::isolated(first.string()) + ", "
            + platform::isolated(second.string())});
}

#ifndef _WIN32
// A link another user may change could lead to a browser of their choosing.
TEST_F(FindTorBrowser, LinkOfAnotherUserIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const testing_support::TempDir elsewhere;
    layOut(elsewhere / "tor-browser");
    fs::create_directory_symlink(elsewhere / "tor-browser", home / kPlaces[0]);
    // lchown changes the owner of the link itself, where chown would follow it and change the
    // directory it points to.
    ASSERT_EQ(::lchown((home / kPlaces[0]).c_str(), 65534, 65534), 0);
    openWithHome();
    EXPECT_EQ(form->fieldText(Field::Executable), "");
    EXPECT_TRUE(form->logLines().empty());

    // The same link, now owned by the running user, is followed. This second half shows that the
    // owner, and not the link as such, made the first search come back empty.
    ASSERT_EQ(::lchown((home / kPlaces[0]).c_str(), ::geteuid(), ::getegid()), 0);
    openWithHome();
    // The box gets the path through the link, not the directory it leads to.
    EXPECT_EQ(form->fieldText(Field::Executable), browserOf(home / kPlaces[0]));
}
#endif

#ifdef _WIN32
// The system's own profile (Wine's, in the tests): where its installer puts
// Tor Browser by default.
TEST_F(FindTorBrowser, FindsTheOneOnThisProfilesDesktop)
{
    const auto folders = platform::userFolders();
    ASSERT_FALSE(folders.desktop.empty());
    EXPECT_FALSE(folders.localAppData.empty());
    EXPECT_FALSE(folders.programFiles.empty());
    const fs::path root = folders.desktop / "Tor Browser";
    // Must come before cleanup is declared, because its destructor deletes this whole folder,
    // including one the test did not make.
    if (fs::exists(root))
        GTEST_SKIP() << "this profile has a Tor Browser of its own";
    // A destructor runs on every way out of the test, also when layOut throws halfway, so no
    // half-built tree is left on the real desktop.
    struct Remove {
        fs::path path;
        ~Remove() { fs::remove_all(path); }
    } cleanup{root};
    layOut(root);
    auto with = services();
    with.torBrowserPlaces = window::usualTorBrowserPlaces(folders);
    open(with);
    EXPECT_EQ(form->fieldText(Field::Executable), browserOf(root));
    EXPECT_EQ(form->fieldText(Field::Configuration), torrcOf(root));
}
#endif

// "..." on one file of a Tor Browser names the other, unless the user typed it.
TEST_F(FindTorBrowser, BrowsingInsideATorBrowserFillsTheOtherEmptyBox)
{
    layOut(home / "unpacked");
    struct Case {
        Field browsed;
        std::string picked;
        std::string typedInOther;
        std::string otherAfter;
    };
    // The first two rows fill the empty box in either direction, the next two keep what was typed
    // there, and in the last the picked file lies in the right root but is neither the browser nor
    // torrc, so the other box stays empty.
    const Case cases[] = {
        {Field::Executable, browserOf(home / "unpacked"), "", torrcOf(home / "unpacked")},
        {Field::Configuration, torrcOf(home / "unpacked"), "", browserOf(home / "unpacked")},
        {Field::Executable, browserOf(home / "unpacked"), "/my/torrc", "/my/torrc"},
        {Field::Configuration, torrcOf(home / "unpacked"), "/my/browser", "/my/browser"},
        {Field::Executable, (home / "unpacked" / "other").string(), "", ""},
    };
    for (const auto& c : cases) {
        // Opened anew for each case, so that a path filled in by the previous one does not pass
        // for typed text.
        open();
        const Field other = c.browsed == Field::Executable ? Field::Configuration : Field::Executable;
        if (!c.typedInOther.empty())
            type(other, c.typedInOther);
        // The answer has to be queued before the click, which asks for it at once.
        view.fileAnswers.push_back(c.picked);
        c.browsed == Field::Executable ? form->browseExecutable() : form->browseConfiguration();
        EXPECT_EQ(form->fieldText(c.browsed), c.picked);
        EXPECT_EQ(form->fieldText(other), c.otherAfter) << c.picked;
        EXPECT_TRUE(viewShowsTheLayer());
    }
}

} // namespace
