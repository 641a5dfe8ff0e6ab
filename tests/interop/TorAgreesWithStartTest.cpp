// Generated torrc files, from Tor's own surface syntax, go through Start's
// file work; Tor then reads the file before and after. Wherever Tor accepted
// the file before, it must accept it after, read ExitNodes as exactly the
// chosen countries, read every other option as before, and Start's exclusion
// line must name exactly the chosen countries Tor excludes.
//
// Seeded: QUELLMARK_TORRC_SEED repeats a run, QUELLMARK_TORRC_CASES sets its
// size. A failure names the seed and the case, with the file's bytes.
#include "TorReader.h"

#include "catalogue/Catalogue.h"
#include "start/StartCommand.h"
#include "torrc/TorrcOptions.h"

#include "support/Bytes.h"
#include "support/RecordingShell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <future>
#include <iostream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Countries chosen and named in the files: few, so that they meet often.
const char* const kCountries[] = {"DE", "NL", "US", "RU", "FR"};

class TorrcGenerator {
public:
    explicit TorrcGenerator(std::uint64_t seed) : m_random(seed) {}

    std::string torrc()
    {
        m_ends = pick({"\n", "\r\n", "mixed"});
        std::string text = chance(10) ? "\xEF\xBB\xBF" : "";
        const int lines = range(0, 9);
        for (int i = 0; i < lines; ++i)
            text += piece();
        // Now and then the last line is left without its end.
        if (!text.empty() && text.back() == '\n' && chance(20))
            text.pop_back();
        return text;
    }

    std::vector<std::string> chosen()
    {
        std::vector<std::string> entries;
        for (const char* code : kCountries) {
            if (chance(30))
                entries.push_back(std::string(*std::find_if(catalogue::entries().begin(), catalogue::entries().end(),
                    [code](std::string_view entry) { return entry.starts_with(code); })));
        }
        return entries;
    }

private:
    bool chance(int percent) { return range(1, 100) <= percent; }
    int range(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::string pick(std::initializer_list<std::string> options)
    {
        return *(options.begin() + range(0, static_cast<int>(options.size()) - 1));
    }

    std::string end()
    {
        if (m_ends != "mixed")
            return m_ends;
        return pick({"\n", "\r\n"});
    }

    std::string blanks() { return pick({"", "", "", " ", "  ", "\t", " \t", "\r"}); }

    std::string country() { return "{" + pick({"DE", "NL", "US", "RU", "FR", "de", "us"}) + "}"; }

    std::string countries()
    {
        std::string list = country();
        for (int n = range(0, 2); n > 0; --n)
            list += "," + country();
        return list;
    }

    std::string exitNodesKey()
    {
        return pick({"ExitNodes", "ExitNodes", "ExitNodes", "exitnodes", "EXITNODES", "ExitNode", "exitNodes",
            "+ExitNodes", "/ExitNodes", "Exi", "exit", "ExitNo", "+ExitN", "/ExitNod"});
    }

    // A value, perhaps continued over lines with comments among them.
    std::string value(const std::string& first)
    {
        const int kind = range(0, 9);
        if (kind == 0)
            return "\"" + first + "\"";
        if (kind == 1)
            return first + " # " + pick({"note", "ExitNodes {RU}", "zoë"});
        if (kind >= 6)
            return first;
        std::string text = first + ",\\" + end();
        for (int n = range(0, 2); n > 0; --n) {
            if (chance(40))
                text += blanks() + "# " + pick({"inside", "ExitNodes {NL}"}) + end();
            text += pick({"", " ", "  "}) + country() + ",\\" + end();
        }
        if (chance(30))
            text += "# last" + end();
        return text + pick({"", " "}) + country();
    }

    std::string exclusionKey()
    {
        return pick({"ExcludeNodes", "ExcludeExitNodes", "excludeexitnodes", "ExcludeNode", "/ExcludeExitNodes", "Ex",
            "Excl", "ExcludeE", "ExcludeN", "excluden", "+ExcludeExitNode"});
    }

    // Router-set entries Tor takes as countries, in the shapes it allows.
    std::string exclusionValue()
    {
        switch (range(0, 4)) {
        case 0: return country() + pick({"x", "}", "xyz"}) + "," + countries();
        case 1: return "\"" + pick({"{\\x44E}", "{\\116L}", "{US},\\t{RU}"}) + "\"";
        case 2: return countries() + " , " + country();
        default: return countries();
        }
    }

    // Includes of the files kIncludedFiles makes, "$" standing for Tor's
    // working folder. Those files set no ExitNodes: Start refuses those.
    std::string include()
    {
        const std::string key = pick({"%include", "%include", "+%include"});
        return key + " " + pick({"$/inc/ex.conf", "inc/ex.conf", "$/*/ex.conf", "$/inc/conf.d/*", "$/inc/conf.d",
            "inc/conf.d/", "$/inc/ex[0-9]*.conf", "\"$/inc/e\\x78.conf\"", "\"inc/\\145x1.conf\"", "$/inc/.d*",
            "$/inc/*dot", "$/inc/nothing*", "$/inc/e?.conf/", "i?c/*.conf"});
    }

    std::string piece()
    {
        switch (range(0, 12)) {
        case 0: return "# " + pick({"comment", "ExitNodes {RU}", "zoë's torrc", "old \rExitNodes {RU}",
                                       "old \rExcludeExitNodes {DE}"}) + end();
        case 1: return blanks() + end();
        case 2:
        case 3:
        case 4: {
            const std::string key = exitNodesKey();
            if (key.starts_with('/'))
                return blanks() + key + end();
            return blanks() + key + " " + value(countries()) + end();
        }
        case 5: return blanks() + exclusionKey() + " " + exclusionValue() + end();
        case 6: return "SocksPort " + pick({"9150", "127.0.0.1:9150 IsolateDestAddr", "9150 \\" + end() + " IsolateSOCKSAuth"}) + end();
        case 7: return pick({"AvoidDiskWrites 1", "StrictNodes 1", "EntryNodes {NL}", "CircuitBuildTimeout 60"}) + end();
        case 8: return "GeoIPFile " + pick({"/usr/share/tor/geoip", "\"/home/zo\\303\\253/geoip\"", "/home/zoë/geoip"}) + end();
        case 9: return "ExitNodes " + countries() + end();
        case 10: return blanks() + "ExitNodes " + value(countries()) + end();
        case 11: return include() + end();
        default: return "ConnectionPadding " + pick({"1", "0", "auto"}) + end();
        }
    }

    std::mt19937_64 m_random;
    std::string m_ends;
};

std::uint64_t envNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string escaped(const std::string& bytes)
{
    std::ostringstream out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out << "\\n\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\\')
            out << "\\\\";
        else if (c < 0x20 || c >= 0x7F)
            out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
        else
            out << c;
    }
    return out.str();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// The chosen codes Tor's listing excludes, in the exclusion line's words.
std::string excludedAsTorReadsIt(const std::string& dump, const std::vector<std::string>& chosen)
{
    const char* const options[] = {"ExcludeNodes", "ExcludeExitNodes"};
    std::string line;
    std::string pending;
    for (const auto& entry : chosen) {
        const std::string code = "{" + std::string(catalogue::countryCode(entry)) + "}";
        std::string note;
        for (const char* option : options) {
            // Tor lists its router set as trimmed entries joined by commas;
            // an entry names a country by its first four characters.
            std::string listed = interop::splitDump(dump, option).option;
            std::transform(listed.begin(), listed.end(), listed.begin(), [](unsigned char c) {
                return c == ' ' || c == '\n' ? ',' : static_cast<char>(std::toupper(c));
            });
            if (("," + listed).find("," + code) != std::string::npos)
                note += (note.empty() ? "" : ", ") + std::string(option);
        }
        if (note.empty())
            continue;
        if (!pending.empty() && note != pending)
            line += " (" + pending + ")";
        line += (line.empty() ? "" : ", ") + code.substr(1, 2);
        pending = note;
    }
    return line.empty() ? line : "Excluded by torrc: " + line + " (" + pending + ")";
}

// The files the generated includes name, below Tor's working folder: each
// excludes a country, in a shape Start has to read as Tor does.
const std::pair<const char*, const char*> kIncludedFiles[] = {
    {"inc/ex.conf", "Ex {DE}\n"},
    {"inc/ex1.conf", "ExcludeExitNodes \"{\\x52U}\"\n"},
    {"inc/conf.d/a", "ExcludeN {NL}\n"},
    {"inc/conf.d/.hidden", "ExcludeNodes {US}\n"},
    {"inc/conf.d/sub/b", "ExcludeExitNodes {FR}x\n"},
    {"inc/.dot", "Excl {US}\n"},
    {"inc/nodot", "SocksPort 9150\n"},
};

// A Tor Browser's folders around torrc, so that Tor's working folder is
// its Browser folder; returns torrc's path.
fs::path makeTorBrowserFolder(const fs::path& root)
{
    const fs::path browser = root / "Browser";
    fs::create_directories(browser / "TorBrowser" / "Data" / "Tor");
    for (const auto& [name, bytes] : kIncludedFiles) {
        fs::create_directories((browser / name).parent_path());
        testing_support::writeBytes(browser / name, bytes);
    }
    return browser / "TorBrowser" / "Data" / "Tor" / "torrc";
}

std::string withFolder(std::string text, const std::string& folder)
{
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

struct CaseResult {
    bool acceptedBefore = false;
    std::string failure; // empty: Start's result is sound
};

CaseResult runCase(const interop::TorReader& reader, const fs::path& folder, std::uint64_t seed, std::uint64_t index)
{
    TorrcGenerator generator(seed ^ (index * 0x9E3779B97F4A7C15ull));
    const fs::path torrcPath = folder / "Browser" / "TorBrowser" / "Data" / "Tor" / "torrc";
    const std::string before = withFolder(generator.torrc(), (folder / "Browser").string());
    const auto chosen = generator.chosen();
    testing_support::writeBytes(torrcPath, before);

    CaseResult result;
    const auto dumpBefore = reader.dumpShort(torrcPath);
    result.acceptedBefore = dumpBefore.exitStatus == 0;

    testing_support::RecordingShell shell;
    const auto outcome = start::runStart({"/opt/tor-browser/start", torrcPath.string(), chosen}, shell);
    const std::string after = testing_support::readBytes(torrcPath);
    std::ostringstream problems;
    // Where Tor refuses the file, Start may refuse it too.
    if (!outcome.message.empty() && result.acceptedBefore)
        problems << "Start failed: " << outcome.message << "\n";
    if (result.acceptedBefore) {
        const auto dumpAfter = reader.dumpShort(torrcPath);
        std::string expected;
        for (const auto& entry : chosen)
            expected += (expected.empty() ? "ExitNodes {" : ",{") + std::string(catalogue::countryCode(entry)) + "}";
        const auto partsBefore = interop::splitDump(dumpBefore.output, "ExitNodes");
        const auto partsAfter = interop::splitDump(dumpAfter.output, "ExitNodes");
        if (dumpAfter.exitStatus != 0)
            problems << "Tor refuses the file after Start:\n" << dumpAfter.transcript();
        else if (partsAfter.option != expected)
            problems << "Tor reads '" << partsAfter.option << "', not '" << expected << "'\n";
        else if (joined(partsAfter.others) != joined(partsBefore.others))
            problems << "other options changed:\n" << joined(partsBefore.others) << "--- became\n"
                     << joined(partsAfter.others);
        const std::string excluded = excludedAsTorReadsIt(dumpBefore.output, chosen);
        if (outcome.exclusionLine != excluded)
            problems << "exclusion line '" << outcome.exclusionLine << "', Tor excludes '" << excluded << "'\n";
    }
    if (!problems.str().empty()) {
        std::string codes;
        for (const auto& entry : chosen)
            codes += std::string(catalogue::countryCode(entry)) + " ";
        result.failure = "case " + std::to_string(index) + ", chosen: " + codes + "\n--- torrc before\n"
            + escaped(before) + "\n--- after\n" + escaped(after) + "\n--- " + problems.str();
    }
    return result;
}

// The option names Start resolves by Tor's prefix rule, each prefix of them
// asked of Tor: the line must land in the option Start names, or in none of
// them where Start names none.
TEST(TorAgreesWithStart, OnEveryPrefixOfTheOptionsRead)
{
    const auto tor = interop::findTor();
    ASSERT_TRUE(tor) << "Tor is not installed; scripts/install-deps.sh test installs it";
    TempDir dir;
    const interop::TorReader reader(*tor, dir.path());
    const std::string names[] = {"ExcludeExitNodes", "ExcludeNodes", "ExitNodes", "GeoIPFile"};
    int asked = 0;
    for (const auto& full : names) {
        for (std::size_t length = 1; length <= full.size(); ++length) {
            std::string key = full.substr(0, length);
            // Any case: every other prefix is asked in lower case.
            if (length % 2 == 0)
                std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            testing_support::writeBytes(dir / "torrc", key + " {DE}\n");
            const auto dump = reader.dumpShort(dir / "torrc");
            std::string landed;
            for (const auto& name : names) {
                if (!interop::splitDump(dump.output, name).option.empty())
                    landed = name;
            }
            EXPECT_EQ(landed, torrc::optionName(key)) << key << "\n" << dump.transcript();
            ++asked;
        }
    }
    EXPECT_EQ(asked, 46);
}

TEST(TorAgreesWithStart, OnGeneratedTorrcFiles)
{
    const auto tor = interop::findTor();
    ASSERT_TRUE(tor) << "Tor is not installed; scripts/install-deps.sh test installs it";
    const std::uint64_t seed = envNumber("QUELLMARK_TORRC_SEED", std::random_device{}());
    const std::uint64_t cases = envNumber("QUELLMARK_TORRC_CASES", 200);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (QUELLMARK_TORRC_SEED=" + std::to_string(seed) + " repeats it)");

    // Tor spends most of a case starting up, so a few cases run at once.
    constexpr std::uint64_t kWorkers = 3;
    std::vector<std::future<std::vector<CaseResult>>> workers;
    for (std::uint64_t worker = 0; worker < kWorkers; ++worker) {
        workers.push_back(std::async(std::launch::async, [&, worker] {
            TempDir dir;
            makeTorBrowserFolder(dir.path());
            const interop::TorReader reader(*tor, dir.path(), dir.path() / "Browser");
            std::vector<CaseResult> results;
            for (std::uint64_t index = worker; index < cases; index += kWorkers)
                results.push_back(runCase(reader, dir.path(), seed, index));
            return results;
        }));
    }
    std::uint64_t accepted = 0;
    int failures = 0;
    for (auto& worker : workers) {
        for (const auto& result : worker.get()) {
            accepted += result.acceptedBefore ? 1 : 0;
            if (!result.failure.empty() && ++failures <= 5)
                ADD_FAILURE() << result.failure;
        }
    }
    std::cout << accepted << " of " << cases << " files were accepted by Tor before Start (seed " << seed << ")\n";
    EXPECT_EQ(failures, 0) << "cases whose result Tor reads otherwise";
    // Guards against a generator that only makes files Tor refuses.
    EXPECT_GE(accepted * 2, cases) << "only " << accepted << " of " << cases << " files were accepted by Tor before";
}

} // namespace
