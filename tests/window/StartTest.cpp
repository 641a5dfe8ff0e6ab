/*
 * Runs the main window's handlers against a view and a shell that record what they are asked to
 * do, then compares the screen, the log, the messages and the torrc on disk with what is expected.
 * SetUp writes a known torrc and opens the window; a test then types paths, queues answers or arms
 * failures, and calls a handler on form. The cases of one test share the same form, view and
 * shell, so the loops clear what an earlier case recorded before they act. Several tests end a
 * step with viewShowsTheLayer, so that a change held in the window but not shown also fails.
 */
#include "LayerFixture.h"

#include "platform/Platform.h"
#include "support/Bytes.h"

#include <new>
#include <stdexcept>

namespace {

// A failed launch names the program that is there; Windows names firefox.exe.
#ifdef _WIN32
const std::string kExecute = "Failed to execute firefox.exe: ";
#else
// The reason is appended directly, so a refused launch reads "Failed to execute browser: no such
// program".
const std::string kExecute = "Failed to execute browser: ";
#endif

using testing_support::readBytes;
using testing_support::writeBytes;
using window::Field;
using window::List;
using Strings = std::vector<std::string>;

// Both lines end in a bare \n and the exit node differs from those the tests choose, so a rewrite
// shows in the nodes as well as in the line ends.
constexpr std::string_view kTorrc = "# generated\nExitNodes {US}\n";

class Start : public window_test::LayerFixture {
protected:
    // The base class is built first, so dir is ready here; torrcText is made from torrc and must
    // stay declared after it.
    std::filesystem::path torrc = dir / "torrc";
    std::string torrcText = platform::utf8FromPath(torrc);

    void SetUp() override
    {
        writeBytes(torrc, kTorrc);
        open();
    }
};

// The rows stop start() one step later each time: executable path, torrc path, reading torrc,
// launching. With both paths empty only the first is reported. The "browser fails" row expects the
// rewritten torrc, which fixes the order: the file is written before the launch and is not put
// back when the launch fails.
TEST_F(Start, RunsTheStartRoadAndAppliesItsOutcome)
{
    using Focus = window_test::Screen::Focus;
    struct Case {
        const char* name;
        std::string executable, configuration;
        bool shellFails;
        std::string message; // its start; "" = none
        // The flag is false in the rows where the path is empty and true in those where a typed
        // path failed.
        std::optional<Focus> focus; // none: left where it was
        std::string torrcAfter;
        Strings log;
    };
    // The comment line is kept and DE comes before NL, although NL is added first.
    const std::string rewritten = "# generated\r\nExitNodes {DE},{NL}\r\n";
    const Case cases[] = {
        {"both paths empty", "", "", false, "Missing path to: firefox.exe", Focus{Field::Executable, false},
            std::string(kTorrc), {}},
        {"torrc path empty", "/opt/browser", "", false, "Missing path to: torrc", Focus{Field::Configuration, false},
            std::string(kTorrc), {}},
        {"torrc missing", "/opt/browser", torrcText + ".missing", false,
            "Failed to read torrc: ", Focus{Field::Configuration, true}, std::string(kTorrc), {}},
        {"browser fails", "/opt/browser", torrcText, true, kExecute + "no such program", Focus{Field::Executable, true},
            rewritten, {}},
        {"started", "/opt/browser", torrcText, false, "", std::nullopt, rewritten,
            {"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}},
    };
    addToChosen({"NL = Netherlands", "DE = Germany"});
    for (const auto& c : cases) {
        // The last two cases rewrite torrc, so without this "started" would begin from a file that
        // already holds the expected result.
        writeBytes(torrc, kTorrc);
        form->clearLog();
        type(Field::Executable, c.executable);
        type(Field::Configuration, c.configuration);
        // Set in each round, so the failure armed for "browser fails" is gone again when "started"
        // runs.
        shell->failure = c.shellFails ? std::optional(platform::Failure{"no such program"}) : std::nullopt;
        shell->opened.clear();
        view.messages.clear();
        // Emptied so that an expected nullopt proves start() did not move the focus, rather than
        // matching what an earlier case left.
        view.screen.focus.reset();

        form->start();

        if (c.message.empty()) {
            EXPECT_TRUE(view.messages.empty()) << c.name;
        } else {
            ASSERT_EQ(view.messages.size(), 1u) << c.name;
            // Compares only the beginning, because a message such as "Failed to read torrc: " goes
            // on with a reason that the table leaves out.
            EXPECT_EQ(view.messages[0].substr(0, c.message.size()), c.message) << c.name;
        }
        EXPECT_EQ(view.screen.focus, c.focus) << c.name;
        EXPECT_EQ(view.screen.log, c.log) << c.name;
        EXPECT_TRUE(viewShowsTheLayer()) << c.name;
        EXPECT_EQ(readBytes(torrc), c.torrcAfter) << c.name;
        // A refused launch is recorded in opened too, so the path is expected there both on
        // success and when the shell fails, but not when a path or torrc stopped start() earlier.
        const bool reachedShell = c.shellFails || c.message.empty();
        EXPECT_EQ(shell->opened, reachedShell ? std::vector<std::filesystem::path>{"/opt/browser"}
                                              : std::vector<std::filesystem::path>{})
            << c.name;
    }
}

TEST_F(Start, EachStartAddsALogLineUntilTheLogIsCleared)
{
    type(Field::Executable, "/opt/browser");
    type(Field::Configuration, torrcText);
    form->start();
    addToChosen({"SE = Sweden"});
    form->start();
    // Each start adds two lines, so two starts give four; with nothing chosen the first of them
    // reads "Nodes: 0".
    EXPECT_EQ(view.screen.log,
        (Strings{"Nodes: 0", "Not checked by Tor: no Tor program beside torrc", "Nodes: {SE}",
            "Not checked by Tor: no Tor program beside torrc"}));
    form->clearLog();
    EXPECT_TRUE(view.screen.log.empty());
    EXPECT_TRUE(viewShowsTheLayer());
    // Cleared in the window's state too, not only on screen.
    form->start();
    // Two lines and not six: the four from before the clear would come back here if the window had
    // kept them.
    EXPECT_EQ(view.screen.log, (Strings{"Nodes: {SE}", "Not checked by Tor: no Tor program beside torrc"}));
    EXPECT_TRUE(viewShowsTheLayer());
}

TEST_F(Start, BrowseAsksAtTheDefaultPlaceAndCancelLeavesTheField)
{
    struct Case {
        // A pointer to member lets one loop run both browse handlers with the same checks.
        void (window::MainForm::*click)();
        Field field;
        std::string folder, fileName;
    };
    const Case cases[] = {
        {&window::MainForm::browseExecutable, Field::Executable, "/browse/Browser", "browser-name"},
        {&window::MainForm::browseConfiguration, Field::Configuration, "/browse/Tor", "torrc"},
    };
    for (const auto& c : cases) {
        type(c.field, "/old/path");
        view.fileRequests.clear();
        // The answers are used in order: the empty one cancels the first click, and the second
        // click gets a path whose \xC3\xA4 is one UTF-8 letter that must arrive unchanged.
        view.fileAnswers = {"", "/chosen/file n\xC3\xA4me"};
        (*form.*c.click)();
        EXPECT_EQ(view.screen.field(c.field), "/old/path");
        EXPECT_TRUE(viewShowsTheLayer());
        (*form.*c.click)();
        EXPECT_EQ(view.screen.field(c.field), "/chosen/file n\xC3\xA4me");
        EXPECT_TRUE(viewShowsTheLayer());
        ASSERT_EQ(view.fileRequests.size(), 2u);
        // Both requests must name the default folder and file even though the field holds
        // "/old/path", so the dialog's start does not follow the field.
        for (const auto& request : view.fileRequests) {
            EXPECT_EQ(request.title, "Quellmark");
            EXPECT_EQ(request.folder, c.folder);
            EXPECT_EQ(request.fileName, c.fileName);
        }
    }
}

TEST_F(Start, SystemDefaultsNameTheBrowserAndTorrc)
{
    const auto executable = window::executableBrowseDefault();
    const auto configuration = window::configurationBrowseDefault();
#ifdef _WIN32
    EXPECT_EQ(executable.folder, "C:\\Program Files\\Tor Browser\\Browser");
    EXPECT_EQ(executable.fileName, "firefox.exe");
    EXPECT_EQ(configuration.folder, "C:\\Program Files\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor");
#else
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(executable.folder, home + "/tor-browser/Browser");
    EXPECT_EQ(executable.fileName, "start-tor-browser");
    EXPECT_EQ(configuration.folder, home + "/tor-browser/Browser/TorBrowser/Data/Tor");
#endif
    // Checked outside the #ifdef because the name is the same on every system.
    EXPECT_EQ(configuration.fileName, "torrc");
}

// Nothing a handler meets may reach the toolkit's loop: the user is told,
// and what the window held stays whole.
TEST_F(Start, AFailureInsideAHandlerIsShownAndTheWindowKeepsItsState)
{
    struct Case {
        const char* name;
        std::function<void()> arm;
        std::function<void()> handler;
        std::string message;
    };
    addToChosen({"DE = Germany"});
    type(Field::Executable, "/opt/browser");
    type(Field::Configuration, torrcText);
    // The loop does not disarm a hook. The third case replaces the dialog hook of the second, and
    // neither calls start(), so the shell hook from the first does not disturb them. A bad_alloc
    // is reported in fixed words, a runtime_error with its own text.
    const Case cases[] = {
        {"shell runs out of memory", [&] { shell->onOpen = [] { throw std::bad_alloc(); }; }, [&] { form->start(); },
            kExecute + "there is not enough memory for it"},
        {"dialog runs out of memory", [&] { view.onChooseFile = [] { throw std::bad_alloc(); }; },
            [&] { form->browseExecutable(); }, "Failed to browse: there is not enough memory for it"},
        {"dialog fails", [&] { view.onChooseFile = [] { throw std::runtime_error("no dialog"); }; },
            [&] { form->browseExecutable(); }, "Failed to browse: no dialog"},
    };
    for (const auto& c : cases) {
        view.messages.clear();
        c.arm();
        EXPECT_NO_THROW(c.handler()) << c.name;
        EXPECT_EQ(view.messages, Strings{c.message}) << c.name;
        EXPECT_EQ(entries(List::Chosen), Strings{"DE = Germany"}) << c.name;
        EXPECT_EQ(form->fieldText(Field::Executable), "/opt/browser") << c.name;
        // The launch threw, so start() must not have added its node line to the log.
        EXPECT_TRUE(form->logLines().empty()) << c.name;
        EXPECT_TRUE(viewShowsTheLayer()) << c.name;
    }
}

TEST_F(Start, ChoicesAndPathsSurviveAClose)
{
    addToChosen({"SE = Sweden", "AT = Austria", "IS = Iceland"});
    type(Field::Executable, "/opt/browser");
    type(Field::Configuration, torrcText);
    // Leaves a check in the catalogue, so that the "Select: 0" expected after reopening shows it
    // was dropped.
    click(List::Catalogue, "DE = Germany");
    reopen();
    // What open read must reach the screen, not only the layer.
    EXPECT_EQ(view.screen.chosen, (Strings{"AT = Austria", "IS = Iceland", "SE = Sweden"}));
    EXPECT_EQ(view.screen.chosenCount, "Nodes: 3");
    EXPECT_EQ(view.screen.checkedSummary, "Select: 0") << "checks in the catalogue are not remembered";
    EXPECT_TRUE(view.shownChecked(List::Catalogue).empty());
    EXPECT_EQ(view.screen.executable, "/opt/browser");
    EXPECT_EQ(view.screen.configuration, torrcText);
    EXPECT_TRUE(viewShowsTheLayer());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(Start, AnUnreadableSettingsFileIsReportedAndNotOverwritten)
{
    // A directory in the place of the settings file makes both reading and writing fail.
    std::filesystem::create_directory(dir / "Quellmark.ini");
    // SetUp has already opened the window once; clearing here makes the counts below cover this
    // second open and the close.
    view.messages.clear();
    open();
    ASSERT_EQ(view.messages.size(), 1u);
    // rfind with position 0 can match only at the beginning, so this tests the prefix and leaves
    // the reason after it open.
    EXPECT_EQ(view.messages[0].rfind("Failed to read Quellmark.ini: ", 0), 0u) << view.messages[0];
    form->close();
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1].rfind("Failed to create Quellmark.ini: ", 0), 0u) << view.messages[1];
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Quellmark.ini"));
}

} // namespace
