#include "torrc/IncludedFiles.h"

#include "platform/Platform.h"

#include <algorithm>
#include <vector>

namespace torrc {

namespace fs = std::filesystem;

namespace {

// Tor's own limit: deeper nesting is refused, which also ends a loop.
constexpr int kMaxDepth = 31;

// Names in the system's own form, so that no conversion can fail on them.
using Name = std::basic_string_view<fs::path::value_type>;

bool matches(Name pattern, Name name)
{
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == '*')
        return matches(pattern.substr(1), name) || (!name.empty() && matches(pattern, name.substr(1)));
    return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front())
        && matches(pattern.substr(1), name.substr(1));
}

bool isPattern(Name name)
{
    return std::any_of(name.begin(), name.end(), [](auto c) { return c == '*' || c == '?'; });
}

std::vector<fs::path> filesIn(const fs::path& folder, const fs::path& pattern)
{
    std::vector<fs::path> files = platform::regularFilesIn(folder);
    std::erase_if(files, [&](const fs::path& file) {
        const fs::path name = file.filename();
        return Name(name.native()).starts_with('.') || !matches(pattern.native(), name.native());
    });
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> includedFiles(const fs::path& torrcFolder, const std::string& value)
{
    fs::path target = platform::pathFromUtf8(value);
    if (target.is_relative())
        target = torrcFolder / target;
    const fs::path last = target.filename();
    if (isPattern(last.native()))
        return filesIn(target.parent_path(), last);
    if (platform::isFolder(target))
        return filesIn(target, platform::pathFromUtf8("*"));
    return {target};
}

void visitText(const fs::path& torrcFolder, const fs::path& file, const TorrcText& text, int depth,
    const OptionVisit& visit);

void visitFile(const fs::path& torrcFolder, const fs::path& file, int depth, const OptionVisit& visit)
{
    auto text = readTorrc(file);
    if (text.ok())
        visitText(torrcFolder, file, text.value(), depth, visit);
}

// Tor takes a relative include from its working folder, which Quellmark
// cannot know; torrc's folder is the likeliest.
void visitText(const fs::path& torrcFolder, const fs::path& file, const TorrcText& text, int depth,
    const OptionVisit& visit)
{
    forEachOptionIn(text, [&](const OptionLine& option) {
        if (option.key != "%include") {
            visit(file, option, depth > 0);
            return;
        }
        // Tor reads no UTF-16 file, so such a file includes nothing.
        if (depth >= kMaxDepth || option.value.empty() || text.encoding == Encoding::Utf16LE
            || text.encoding == Encoding::Utf16BE)
            return;
        for (const auto& included : includedFiles(torrcFolder, option.value))
            visitFile(torrcFolder, included, depth + 1, visit);
    });
}

} // namespace

void forEachOption(const fs::path& torrcPath, const TorrcText& text, const OptionVisit& visit)
{
    visitText(torrcPath.parent_path(), torrcPath, text, 0, visit);
}

} // namespace torrc
