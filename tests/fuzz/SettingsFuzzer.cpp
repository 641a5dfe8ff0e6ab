// Any bytes as Quellmark.ini. Parsing never fails on content and writes the
// bytes back as they came; what was read survives being written and read
// again; Exit only ever names catalogue entries; Load, Save and Load again
// keep the choices and every other line, and a Save that changes no value
// leaves the file byte for byte, except that a file holding a NUL is no
// text: Load reports it and Save leaves it as it is. Any bytes as a path are
// saved unless they hold a line break or NUL, which is refused with the file
// left as it was.
#include "FuzzCheck.h"

#include "catalogue/Catalogue.h"
#include "settings/ExitValue.h"
#include "settings/IniDocument.h"
#include "settings/Settings.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::check;
using settings::IniDocument;

constexpr std::string_view kSection = "Quellmark";
constexpr std::string_view kKeys[] = {"Exit", "Exec", "Conf"};

void checkEntries(std::string_view exit)
{
    const auto entries = settings::chosenEntriesFromExit(exit);
    const auto& catalogue = catalogue::entries();
    for (const auto& entry : entries) {
        check(std::find(catalogue.begin(), catalogue.end(), entry) != catalogue.end(),
            "Exit yields catalogue entries only");
    }
    check(settings::chosenEntriesFromExit(settings::exitValue(testing_support::strings(entries))) == entries,
        "the Exit value written for the entries reads back as them");
}

// Serialising is one-to-one on what parsing yields, so equal bytes after a
// second round mean equal sections, keys and values.
void checkRoundTrip(const std::string& bytes, const IniDocument& document)
{
    const std::string written = document.serialize();
    check(written == (bytes.empty() ? std::string("\xEF\xBB\xBF") : bytes), "what was read is written back as it came");
    const auto reread = IniDocument::parse(written);
    check(reread.serialize() == written, "written sections, keys and values read back the same");
    for (auto key : kKeys)
        check(reread.value(kSection, key) == document.value(kSection, key), "the program's keys read back the same");
}

void checkLoadSaveLoad(const std::string& bytes, const IniDocument& document)
{
    static const testing_support::TempDir dir;
    const auto file = dir / "Quellmark.ini";
    testing_support::writeBytes(file, bytes);

    const auto loaded = settings::load(dir.path(), "/current/browser", "/current/torrc");
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) {
        const std::string reason = "the file is not a text file: it holds a NUL character at byte " + std::to_string(nul);
        check(loaded.fileFound && loaded.message == "Failed to read Quellmark.ini: " + reason, "a NUL is reported at Load");
        check(!loaded.exitGiven && loaded.chosenEntries.empty() && loaded.executable == "/current/browser"
                && loaded.configuration == "/current/torrc",
            "nothing is loaded from a file holding a NUL");
        check(settings::save(dir.path(), {}, "", "") == "Failed to create Quellmark.ini: " + reason,
            "a file holding a NUL is refused at Save");
        check(settings::save(dir.path(), loaded.snapshot, {}, loaded.executable, loaded.configuration)
                == "Failed to create Quellmark.ini: " + reason,
            "a file holding a NUL is refused at Save after the Load that reported it");
        check(testing_support::readBytes(file) == bytes && dir.listing() == "Quellmark.ini",
            "a file holding a NUL is left as it is");
        return;
    }
    check(loaded.fileFound && !loaded.message, "any content without a NUL loads");
    const auto exit = document.value(kSection, "Exit", {});
    check(loaded.exitGiven == !exit.empty(), "a non-empty Exit is told");
    check(loaded.chosenEntries == settings::chosenEntriesFromExit(exit), "Load takes the entries Exit names");
    const auto path = [&](std::string_view key, const std::string& fallback) {
        const auto value = document.value(kSection, key);
        return value ? settings::pathFromValue(*value) : fallback;
    };
    check(loaded.executable == path("Exec", "/current/browser"), "Load takes Exec");
    check(loaded.configuration == path("Conf", "/current/torrc"), "Load takes Conf");

    const auto chosen = testing_support::strings(loaded.chosenEntries);
    check(!settings::save(dir.path(), chosen, loaded.executable, loaded.configuration),
        "a writable file is saved");
    IniDocument expected = document;
    expected.setValue(kSection, "Exit", settings::exitValue(chosen));
    expected.setValue(kSection, "Exec", settings::valueOfPath(loaded.executable));
    expected.setValue(kSection, "Conf", settings::valueOfPath(loaded.configuration));
    const std::string saved = testing_support::readBytes(file);
    check(saved == expected.serialize(), "Save keeps every other section and key");
    check(dir.listing() == "Quellmark.ini", "no temporary file is left");
    const bool valuesStand = document.value(kSection, "Exit") == settings::exitValue(chosen)
        && document.value(kSection, "Exec") == settings::valueOfPath(loaded.executable)
        && document.value(kSection, "Conf") == settings::valueOfPath(loaded.configuration);
    if (valuesStand)
        check(saved == bytes, "a Save that changes no value leaves the file byte for byte");

    // Had the file been unreadable at Load, what the window holds now was
    // never changed by the user: Save leaves the file as it finds it.
    const settings::Snapshot unread{true, settings::exitValue(chosen), "/elsewhere/browser", "/elsewhere/torrc"};
    check(!settings::save(dir.path(), unread, chosen, unread.executable, unread.configuration)
            && testing_support::readBytes(file) == saved && dir.listing() == "Quellmark.ini",
        "a Save after an unread Load that changes nothing leaves the file as it is");

    const auto reloaded = settings::load(dir.path(), "", "");
    check(reloaded.chosenEntries == loaded.chosenEntries && reloaded.executable == loaded.executable
            && reloaded.configuration == loaded.configuration,
        "what was saved loads back the same");

    const bool breaksItsLine = bytes.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    const auto message = settings::save(dir.path(), chosen, bytes, loaded.configuration);
    check(message.has_value() == breaksItsLine, "a path is refused exactly when it holds a line break or NUL");
    if (breaksItsLine)
        check(testing_support::readBytes(file) == saved && dir.listing() == "Quellmark.ini",
            "a refused path leaves the file as it was");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto document = IniDocument::parse(bytes);
    checkRoundTrip(bytes, document);
    checkEntries(bytes);
    checkEntries(document.value(kSection, "Exit", {}));
    checkLoadSaveLoad(bytes, document);
    return 0;
}
