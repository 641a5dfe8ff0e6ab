/*
 * Checks how exit relay counts get from the files beside the torrc to the user. A changed torrc
 * path clears the old counts and asks for a background read; when that read is done the view is
 * told, and both lists give tooltips and dim the countries without exits. Start uses the counts at
 * hand for a log line and, if no chosen country has an exit, a warning. With services() the counts
 * are there as soon as the path is given; with queued() a read waits in jobs until finishNext, so
 * that tests can act while it is pending.
 */
#include "LayerFixture.h"

#include "platform/Platform.h"
#include "window/ExitCountsLoader.h"
#include "support/Bytes.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// A failed launch names the program that is there; Windows names firefox.exe.
#ifdef _WIN32
const std::string kExecute = "Failed to execute firefox.exe: ";
#else
const std::string kExecute = "Failed to execute browser: ";
#endif

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::writeBytes;
using window::Field;
using window::List;
using Strings = std::vector<std::string>;

constexpr std::string_view kTorrc = "# generated\nExitNodes {US}\n";
// The fixture's consensus: DE has 2 exit relays, AU and NL one each, CN and
// JP none (a guard and a relay without flags).
const std::string kOf = " in Tor's consensus of 2026-12-15 10:00 UTC";

// The layer with reads that wait until the test lets them finish, one at a
// time, as a slow disk would.
class ExitCounts : public window_test::LayerFixture {
protected:
    // One read: work does the reading and done hands the result over, so they must run in this
    // order.
    struct Job {
        std::function<void()> work, done;
    };
    std::deque<Job> jobs;

    window::Services services() const
    {
        auto with = LayerFixture::services();
        with.systemGeoip.clear(); // the machine's own geoip file must not stand in
        return with;
    }

    // Stores the jobs instead of running them. They belong to the fixture, not to the form, and so
    // can be finished even after the form is gone.
    window::Services queued()
    {
        auto with = services();
        with.runInBackground = [this](std::function<void()> work, std::function<void()> done) {
            jobs.push_back({std::move(work), std::move(done)});
        };
        return with;
    }

    void finishNext()
    {
        // Leaves only this function, not the test that called it.
        ASSERT_FALSE(jobs.empty());
        // Taken out of the queue before it runs, because done may queue the next read. What jobs
        // holds afterwards is then just the reads still waiting.
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job.work();
        job.done();
    }

    // A torrc with Tor's files beside it, as in Tor Browser's data folder.
    std::string torFolder(std::string_view name, bool consensus = true, bool geoip = true)
    {
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        writeBytes(folder / "torrc", kTorrc);
        if (consensus)
            writeBytes(folder / "cached-microdesc-consensus", fixture("relays/cached-microdesc-consensus"));
        if (geoip)
            writeBytes(folder / "geoip", fixture("relays/geoip"));
        return platform::utf8FromPath(folder / "torrc");
    }

    // Finds the row by its exact text. A missing entry is recorded as a failure and row 0
    // returned, so the caller goes on with the wrong row but the test still fails.
    std::size_t rowOf(List list, std::string_view text) const
    {
        for (std::size_t row = 0; row < form->count(list); ++row) {
            if (form->entry(list, row) == text)
                return row;
        }
        ADD_FAILURE() << "no entry " << text;
        return 0;
    }
    std::string tooltip(List list, std::string_view text) const { return form->tooltip(list, rowOf(list, text)); }
    bool dimmed(List list, std::string_view text) const { return form->dimmed(list, rowOf(list, text)); }

    // No entry of either list shows anything.
    void expectNothingShown(const char* name) const
    {
        for (const auto list : {List::Catalogue, List::Chosen}) {
            for (std::size_t row = 0; row < form->count(list); ++row) {
                EXPECT_EQ(form->tooltip(list, row), "") << name << ' ' << form->entry(list, row);
                EXPECT_FALSE(form->dimmed(list, row)) << name << ' ' << form->entry(list, row);
            }
        }
    }

    // Presses Start with just these countries chosen. The paths must have been given before. The
    // log and the view's records are emptied after the choice is made and before Start, since
    // choosing leaves traces of its own; what they hold afterwards comes from Start.
    void startWith(const Strings& chosen)
    {
        form->clearChoice();
        addToChosen(chosen);
        form->clearLog();
        view.messages.clear();
        view.announcements.clear();
        view.take();
        form->start();
    }
};

TEST_F(ExitCounts, EveryEntryOfBothListsTellsItsCountAndThoseWithNoneAreDimmed)
{
    open(services());
    addToChosen({"DE = Germany", "CN = China"});
    view.take();
    form->pathEdited(Field::Configuration, torFolder("tor"));
    // One call for the whole change, although both lists are affected.
    EXPECT_EQ(view.take(), Strings{"relay counts"});

    struct Case {
        List list;
        std::string entry, tooltip;
        bool dimmed;
    };
    // Covers the three wordings: none, one and several. An entry is dimmed only with a count of
    // none.
    const Case cases[] = {
        {List::Catalogue, "DE = Germany", "2 exit relays" + kOf, false},
        {List::Catalogue, "AU = Australia", "1 exit relay" + kOf, false},
        {List::Catalogue, "NL = Netherlands", "1 exit relay" + kOf, false},
        {List::Catalogue, "CN = China", "No exit relay" + kOf, true},
        {List::Catalogue, "JP = Japan", "No exit relay" + kOf, true},
        {List::Catalogue, "VA = Vatican City", "No exit relay" + kOf, true},
        {List::Chosen, "DE = Germany", "2 exit relays" + kOf, false},
        {List::Chosen, "CN = China", "No exit relay" + kOf, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tooltip(c.list, c.entry), c.tooltip) << c.entry;
        EXPECT_EQ(dimmed(c.list, c.entry), c.dimmed) << c.entry;
    }

    // A dimmed entry is still chosen and moved as any other.
    click(List::Catalogue, "JP = Japan");
    form->addChecked();
    // In order of country code, not in the order they were added.
    EXPECT_EQ(entries(List::Chosen), (Strings{"CN = China", "DE = Germany", "JP = Japan"}));
    // The new row is dimmed from the counts already held; no path was edited in between.
    EXPECT_TRUE(dimmed(List::Chosen, "JP = Japan"));
}

TEST_F(ExitCounts, NothingIsShownOrAddedWhenTorsFilesAreMissingOrBroken)
{
    struct Case {
        const char* name;
        std::function<std::string()> torrc; // the path to give
        std::string tooltip;                 // of every entry
    };
    const std::string unreadable = "Tor's consensus could not be read";
    // Two outcomes are kept apart. A missing file is normal, so the entries show nothing; files
    // that are there but cannot be understood give the unreadable text. Neither dims an entry,
    // since a count that is not known is not a count of none.
    const Case cases[] = {
        {"no path", [] { return std::string(); }, ""},
        {"no such folder", [&] { return platform::utf8FromPath(dir / "none/torrc"); }, ""},
        {"no consensus", [&] { return torFolder("no-consensus", false, true); }, ""},
        {"no geoip", [&] { return torFolder("no-geoip", true, false); }, ""},
        {"consensus cut short",
            [&] {
                // Writes the complete files first, so that the half consensus below is the one
                // thing wrong in this folder.
                const auto torrc = torFolder("cut");
                const auto whole = fixture("relays/cached-microdesc-consensus");
                writeBytes(dir / "cut/cached-microdesc-consensus", whole.substr(0, whole.size() / 2));
                return torrc;
            },
            unreadable},
        {"foreign consensus",
            [&] {
                const auto torrc = torFolder("foreign");
                writeBytes(dir / "foreign/cached-microdesc-consensus", "<html>Not found</html>\n");
                return torrc;
            },
            unreadable},
        {"broken geoip",
            [&] {
                const auto torrc = torFolder("broken-geoip");
                // The row has a range but no country.
                writeBytes(dir / "broken-geoip/geoip", "16777216,16777471\n");
                return torrc;
            },
            unreadable},
    };
    const std::string browser = platform::utf8FromPath(dir / "browser");
    for (const auto& c : cases) {
        open(services());
        form->pathEdited(Field::Executable, browser);
        form->pathEdited(Field::Configuration, c.torrc());
        // Both countries have no exit in the intact consensus, so counts accepted from a bad file
        // would show as dimmed rows, a further log line and a warning.
        startWith({"CN = China", "JP = Japan"});
        for (const auto list : {List::Catalogue, List::Chosen}) {
            for (std::size_t row = 0; row < form->count(list); ++row) {
                EXPECT_EQ(form->tooltip(list, row), c.tooltip) << c.name << ' ' << form->entry(list, row);
                EXPECT_FALSE(form->dimmed(list, row)) << c.name << ' ' << form->entry(list, row);
            }
        }
        if (!fs::exists(platform::pathFromUtf8(form->fieldText(Field::Configuration))))
            continue; // Start stops before the log
        EXPECT_EQ(form->logLines(), (Strings{"Nodes: {CN},{JP}", "Not checked by Tor: no Tor program beside torrc"}))
            << c.name;
        EXPECT_TRUE(view.messages.empty()) << c.name;
    }
}

// Only a full path is read: a relative one would be taken from whatever
// folder the program was started in. On Linux "~/" is the home folder.
TEST_F(ExitCounts, ARelativePathIsNeverReadAndATildeLeadsHome)
{
    const fs::path torFiles = platform::pathFromUtf8(torFolder("tor")).parent_path();
    const auto started = fs::current_path();
    // Makes "tor/torrc" a path that does lead to the files, so that the relative path is refused
    // for being relative and not for being missing.
    fs::current_path(torFiles.parent_path());
    open(queued());
    form->pathEdited(Field::Configuration, "tor/torrc");
    EXPECT_TRUE(jobs.empty());
    expectNothingShown("relative");
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(started);
#ifndef _WIN32
    const char* home = std::getenv("HOME");
    // Copied before HOME is changed, because the change may invalidate the pointer getenv
    // returned.
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", torFiles.parent_path().c_str(), 1);
    form->pathEdited(Field::Configuration, "~/tor/torrc");
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    // HOME has its old value again by now, so the read finds the files only if the tilde was
    // resolved when the path was given, not when the read runs.
    ASSERT_EQ(jobs.size(), 1u);
    finishNext();
    EXPECT_EQ(tooltip(List::Catalogue, "JP = Japan"), "No exit relay" + kOf);
#endif
}

TEST_F(ExitCounts, StartNamesChosenCountriesWithoutExitsAndWarnsWhenNoneHasOne)
{
    open(services());
    form->pathEdited(Field::Executable, platform::utf8FromPath(dir / "browser"));
    form->pathEdited(Field::Configuration, torFolder("tor"));

    // calls holds what the view was told, in order: "log 2" stands for a log of two lines, and
    // "message" for a message box.
    struct Case {
        Strings chosen;
        Strings log;
        Strings calls;
        std::string message; // "" = none
    };
    const std::string none = "None of the chosen countries has an exit relay" + kOf
        + ": Tor Browser will reach no site with this choice.";
    const std::string one = "The chosen country has no exit relay" + kOf
        + ": Tor Browser will reach no site with this choice.";
    // DE and CN together give the log line for CN but no warning, since DE has exits. JP and CN
    // have none between them, so both appear. An empty choice gives neither, although no chosen
    // country has an exit there either.
    const Case cases[] = {
        {{"DE = Germany", "NL = Netherlands"}, {"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"},
            {"log 2"}, ""},
        {{}, {"Nodes: 0", "Not checked by Tor: no Tor program beside torrc"}, {"log 2"}, ""},
        {{"DE = Germany", "CN = China"},
            {"Nodes: {CN},{DE}", "Not checked by Tor: no Tor program beside torrc",
                "No exit relay in: CN (consensus of 2026-12-15 10:00 UTC)"},
            {"log 3"}, ""},
        // The warning comes once the log already tells what was written.
        {{"JP = Japan", "CN = China"},
            {"Nodes: {CN},{JP}", "Not checked by Tor: no Tor program beside torrc",
                "No exit relay in: CN, JP (consensus of 2026-12-15 10:00 UTC)"},
            {"log 3", "message"}, none},
        {{"VA = Vatican City"},
            {"Nodes: {VA}", "Not checked by Tor: no Tor program beside torrc",
                "No exit relay in: VA (consensus of 2026-12-15 10:00 UTC)"},
            {"log 3", "message"}, one},
    };
    // Joins the lines as one announcement: "a" and "b" become "a. b".
    const auto heard = [](const Strings& lines) {
        std::string text;
        for (const auto& line : lines)
            text += (text.empty() ? "" : ". ") + line;
        return text;
    };
    for (const auto& c : cases) {
        startWith(c.chosen);
        EXPECT_EQ(form->logLines(), c.log) << c.log[0];
        // Heard as logged: a screen reader never visits the log.
        EXPECT_EQ(view.announcements, Strings{heard(c.log)}) << c.log[0];
        EXPECT_EQ(view.take(), c.calls) << c.log[0];
        EXPECT_EQ(view.messages, c.message.empty() ? Strings{} : Strings{c.message}) << c.log[0];
        // The warning informs but does not hold the launch back: the browser is opened in these
        // cases too.
        ASSERT_EQ(shell->opened.size(), 1u) << "Start went on: " << c.log[0];
        // The shell keeps adding to its record, so it is emptied for the next case's count of one.
        shell->opened.clear();
    }

    // A Start that fails adds nothing of its own.
    shell->failure = platform::Failure{"no such program"};
    // CN alone would earn the warning if Start succeeded, so a single message, the failure, shows
    // that the warning was left out.
    startWith({"CN = China"});
    EXPECT_TRUE(form->logLines().empty());
    EXPECT_EQ(view.messages, Strings{kExecute + "no such program"});
}

TEST_F(ExitCounts, TheWindowDoesNotWaitForTheReadAndOnlyTheLatestPathCounts)
{
    const auto counted = torFolder("tor");
    // A folder with a torrc but neither of the files the counts come from.
    const auto empty = torFolder("empty", false, false);
    writeBytes(dir / "Quellmark.ini", "[Quellmark]\nConf=" + counted + "\n");
    open(queued());
    EXPECT_EQ(form->fieldText(Field::Configuration), counted);
    ASSERT_EQ(jobs.size(), 1u) << "open asks for the counts of the remembered torrc";
    expectNothingShown("while the read runs");
    finishNext();
    EXPECT_EQ(tooltip(List::Catalogue, "DE = Germany"), "2 exit relays" + kOf);

    // Typing: the counts of the old path go at once; reads do not pile up.
    view.take();
    // Full paths all, on every system: a relative one is never read.
    for (const std::size_t cut : {4, 3, 2, 1})
        form->pathEdited(Field::Configuration, counted.substr(0, counted.size() - cut));
    // The four cuts leave "t", "to", "tor" and "torr" in the same folder, as if the name were
    // being typed. The counts were on show before the first of them, so that edit alone has
    // something to clear.
    EXPECT_EQ(view.take(), Strings{"relay counts"}) << "cleared once, then nothing to clear";
    expectNothingShown("after typing");
    form->pathEdited(Field::Configuration, counted);
    // Five edits, one job: while a read is pending, a newer path is remembered instead of queued.
    EXPECT_EQ(jobs.size(), 1u);
    finishNext(); // the read of the first path typed
    // The outdated read must not show its result, even though the path it was started for lies in
    // the folder that has the counts.
    expectNothingShown("a stale read");
    ASSERT_EQ(jobs.size(), 1u) << "one more read, of the latest path";
    finishNext();
    EXPECT_EQ(tooltip(List::Catalogue, "DE = Germany"), "2 exit relays" + kOf);
    EXPECT_TRUE(jobs.empty());

    // A browsed path is followed too; Start meanwhile knows no counts.
    view.fileAnswers = {empty};
    form->browseConfiguration();
    // The old counts go as soon as the new path is taken, before its read has run.
    expectNothingShown("after browsing");
    form->pathEdited(Field::Executable, platform::utf8FromPath(dir / "browser"));
    startWith({"CN = China"});
    // CN has no exit in the old folder's consensus, yet there is no line about it: Start neither
    // waits for the pending read nor uses counts of the former path.
    EXPECT_EQ(form->logLines(), (Strings{"Nodes: {CN}", "Not checked by Tor: no Tor program beside torrc"}));
    EXPECT_TRUE(view.messages.empty());
    ASSERT_EQ(jobs.size(), 1u);
    finishNext();
    expectNothingShown("beside an empty folder");
    EXPECT_TRUE(jobs.empty());
}

TEST_F(ExitCounts, AReadThatEndsAfterTheWindowIsGoneIsDropped)
{
    writeBytes(dir / "Quellmark.ini", "[Quellmark]\nConf=" + torFolder("tor") + "\n");
    open(queued());
    ASSERT_EQ(jobs.size(), 1u);
    form.reset();
    // The view holds a plain pointer to the form, which would dangle once the form is destroyed.
    view.form = nullptr;
    view.take();
    // Runs both halves of the read with the form destroyed, so neither may depend on it still
    // being there.
    finishNext();
    EXPECT_TRUE(view.take().empty());
}

TEST(ExitCountsLoader, AReaderThatThrowsLeavesTheCountsUnreadableAndTheWindowRunning)
{
    // Keeps the second half of the read, so that the test decides when the result is handed over.
    std::function<void()> pending;
    int changes = 0;
    window::ExitCountsLoader loader(
        [&](std::function<void()> work, std::function<void()> done) {
            // Runs inside follow, so an exception that left work would come out of the follow call
            // below and end the test.
            work();
            pending = std::move(done);
        },
        [](const fs::path&, const fs::path&) -> relays::ExitCounts { throw std::runtime_error("disk gone"); }, {},
        [&] { ++changes; });
    // A full path, since a relative one would not be read at all. The folder need not exist: the
    // reader given above throws without looking at it.
    loader.follow(platform::utf8FromPath(fs::temp_directory_path() / "no-such-folder" / "torrc"));
    ASSERT_TRUE(pending);
    pending();
    EXPECT_EQ(loader.counts().state, relays::ExitCounts::State::Unreadable);
    // One notice, for the finished read. Starting it gave none, since there were no earlier counts
    // to clear.
    EXPECT_EQ(changes, 1);
}

} // namespace
