// Start asks the Tor beside torrc how it reads the edit: here a script in
// its place, which answers as told and writes down how it was started.
#include "start/StartCommand.h"

#include "support/Bytes.h"
#include "support/RecordingShell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

// The script's answer: `verify` runs for --verify-config, `dump` for
// --dump-config; $file is the file given with -f.
std::string standInTor(const std::string& verify, const std::string& dump)
{
    return "#!/bin/sh\n"
           "printf '%s|%s|%s\\n' \"$PWD\" \"$LD_LIBRARY_PATH\" \"$*\" >> \"$(dirname \"$0\")/runs\"\n"
           "mode=$1\n"
           "while [ \"$1\" != -f ]; do shift; done\n"
           "file=$2\n"
           "if [ \"$mode\" = --verify-config ]; then\n"
        + verify + "\nelse\n" + dump + "\nfi\n";
}

constexpr std::string_view kTorrc = "ExitNodes {US}\nSocksPort 9150\n";

struct TorBrowser {
    testing_support::TempDir dir;
    fs::path browser = dir / "Browser";
    fs::path torFolder = browser / "TorBrowser" / "Tor";
    fs::path data = browser / "TorBrowser" / "Data" / "Tor";
    fs::path torrc = data / "torrc";

    TorBrowser(const std::string& verify, const std::string& dump)
    {
        fs::create_directories(torFolder);
        fs::create_directories(data);
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
        writeBytes(torFolder / "tor", standInTor(verify, dump));
        fs::permissions(torFolder / "tor", fs::perms::owner_all, fs::perm_options::replace);
        writeBytes(data / "geoip", "");
        writeBytes(torrc, kTorrc);
    }

    start::StartOutcome start(testing_support::RecordingShell& shell) const
    {
        return start::runStart({"/opt/tor-browser/start-tor-browser", torrc.string(), {"DE = Germany"}}, shell);
    }
};

const std::string kValid = "echo 'Configuration was valid'";
const std::string kDumpExitNodes = "grep '^ExitNodes' \"$file\"";

// What Tor says decides, even where the model of torrc reads the same file
// otherwise.
TEST(TorCheck, TorsAnswerDecidesWhatStartDoes)
{
    struct Case {
        const char* name;
        std::string verify;
        std::string dump;
        std::string message; // "": torrc written, the browser opened
        std::string exclusionLine = "";
        std::string warning = "";
    };
    const Case cases[] = {
        {"reads the choice", kValid, kDumpExitNodes, ""},
        // Its dump alone would pass the edit.
        {"refuses the edited file",
            "echo 'Dec 16 22:30:43.145 [warn] Unknown option X.  Failing.'\n"
            "echo 'Dec 16 22:30:43.145 [err] Reading config failed--see warnings above.'\nexit 1",
            kDumpExitNodes, "Failed to write torrc: Unknown option X.  Failing."},
        // What it prints on refusing the old file is no reading of it.
        {"refused the old file", kValid, "case \"$file\" in */torrc) echo 'Junk 1'; exit 1;; esac\n" + kDumpExitNodes,
            ""},
        {"excludes beyond what the model reads", kValid, kDumpExitNodes + "\necho 'ExcludeExitNodes {de}'", "",
            "Excluded by torrc: DE (ExcludeExitNodes)",
            "The chosen country is excluded by torrc: Tor Browser will reach no site with this choice."},
    };
    for (const auto& c : cases) {
        const TorBrowser tor(c.verify, c.dump);
        testing_support::RecordingShell shell;
        const auto outcome = tor.start(shell);
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.exclusionLine, c.exclusionLine) << c.name;
        EXPECT_EQ(outcome.warning, c.warning) << c.name;
        EXPECT_EQ(outcome.checkLine, "") << c.name;
        EXPECT_EQ(readBytes(tor.torrc), c.message.empty() ? "ExitNodes {DE}\r\nSocksPort 9150\r\n" : kTorrc) << c.name;
        EXPECT_EQ(shell.opened.size(), c.message.empty() ? 1u : 0u) << c.name;
        EXPECT_EQ(testing_support::TempDir::listingOf(tor.data), "geoip torrc") << c.name;
    }
}

// Tor reads torrc as Tor Browser starts it (its folder, its libraries, its
// defaults and data, a geoip file only where there is one) and stays off the
// network.
TEST(TorCheck, TorRunsAsTorBrowserStartsItAndOffline)
{
    const TorBrowser tor(kValid, kDumpExitNodes);
    testing_support::RecordingShell shell;
    ASSERT_EQ(tor.start(shell).message, "");

    const std::string common = " --defaults-torrc " + (tor.data / "torrc-defaults").string() + " -f ";
    const std::string tail
        = " DataDirectory " + tor.data.string() + " GeoIPFile " + (tor.data / "geoip").string() + " DisableNetwork 1";
    const std::string place = tor.browser.string() + "|" + tor.torFolder.string() + "|";
    std::string runs = readBytes(tor.torFolder / "runs");
    std::size_t beforeEdit = 0;
    std::size_t ofEdit = 0;
    for (std::size_t end; (end = runs.find('\n')) != std::string::npos; runs.erase(0, end + 1)) {
        const std::string run = runs.substr(0, end);
        ASSERT_TRUE(run.starts_with(place)) << run;
        ASSERT_TRUE(run.ends_with(tail)) << run;
        const auto file = run.find(common);
        ASSERT_NE(file, std::string::npos) << run;
        const std::string mode = run.substr(place.size(), file - place.size());
        const std::string read = run.substr(file + common.size(), run.size() - tail.size() - file - common.size());
        if (read == tor.torrc.string()) {
            EXPECT_EQ(mode, "--dump-config short") << run;
            ++beforeEdit;
        } else {
            EXPECT_EQ(fs::path(read).parent_path(), tor.data) << run;
            EXPECT_TRUE(mode == "--dump-config short" || mode == "--verify-config Log warn stdout") << run;
            ++ofEdit;
        }
    }
    EXPECT_EQ(beforeEdit, 1u);
    EXPECT_EQ(ofEdit, 2u);
}

} // namespace

#endif
