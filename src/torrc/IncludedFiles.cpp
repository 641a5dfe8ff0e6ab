/*
 * Walks the options of torrc and of the files it includes, depth first, handing each to a visitor
 * at the place where its include stands. An include line is resolved to a list of files, and each
 * file is read, parsed and walked the same way one level deeper. The walk object shares the stop
 * flag, the failure, the stack of open files, the cache of parsed texts and the running totals
 * across all levels. The last function uses such a walk to collect exclusions and to refuse an
 * ExitNodes set in an included file.
 */
#include "torrc/IncludedFiles.h"

#include "platform/FolderListing.h"
#include "platform/Platform.h"
#include "platform/TypedPath.h"
#include "torrc/Glob.h"
#include "torrc/TorBrowserLayout.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace torrc {

namespace fs = std::filesystem;

namespace {

// Tor reads torrc at level 1 and refuses a file at a deeper level than this.
constexpr int kMaxLevel = 31;

using Name = std::basic_string_view<fs::path::value_type>;

std::string shown(const fs::path& path)
{
    return platform::isolated(platform::utf8FromPath(path));
}

void sortPaths(std::vector<fs::path>& paths)
{
    // Compares the whole native strings, not path elements: on POSIX "a-b/x" sorts before "a/x",
    // since '-' is below '/', while comparing fs::path itself would put "a/x" first.
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
}

// Where an include is written, for the failures that name it.
struct IncludeLine {
    fs::path file;
    // Counted from 0; the message adds 1.
    std::size_t line = 0;

    platform::Failure fail(const std::string& what) const
    {
        return {what + ", included on line " + std::to_string(line + 1) + " of " + shown(file)};
    }
};

// Serves one walk: a stop is final, as nothing resets the flag. walk(), include() and
// readIncluded() call each other in a circle, one round for each level of nesting, and each loop
// checks `m_stopped` after a deeper level may have set it. The visitor and the path rule are held
// by reference and must outlive the object.
class IncludeWalk {
public:
    IncludeWalk(std::optional<fs::path> workingFolder, const OptionVisit& visit, const IncludeLimits& limits,
        const PathRule& mayOpen)
        : m_workingFolder(std::move(workingFolder))
        , m_visit(visit)
        , m_limits(limits)
        , m_mayOpen(mayOpen)
    {
    }

    // Walks `text`, read from `file` at `level`; false once stopped.
    bool walk(const fs::path& file, const TorrcText& text, int level)
    {
        // Tor reads no UTF-16 file, so such a file includes nothing.
        const bool follows = !isUtf16(text.encoding);
        // The callback returns nothing, so it cannot break off the iteration; after a stop the
        // remaining options still arrive and are dropped here.
        forEachOptionInText(text, [&](const OptionLine& option) {
            if (m_stopped)
                return;
            if (follows && isInclude(option.key)) {
                // '/' clears the value: an include of nothing, which Tor
                // cannot read.
                const std::string value = option.key.starts_with('/') ? std::string() : option.value;
                include({file, option.firstLine}, value, level);
            } else if (!m_visit(file, option, level > 1)) {
                // No failure is recorded, which is how the caller tells a visitor's stop from a
                // failed include.
                m_stopped = true;
            }
        });
        return !m_stopped;
    }

    std::optional<platform::Failure> failure() const { return m_failure; }

    // A file walked from outside, such as torrc itself.
    void enter(const platform::FileIdentity& identity) { m_open.push_back(identity); }

private:
    void stop(platform::Failure failure)
    {
        m_failure = std::move(failure);
        m_stopped = true;
    }

    void include(const IncludeLine& at, const std::string& value, int level)
    {
        // The whole list is resolved before its first file is read, so one bad match fails the
        // include before the visitor sees an option from any of its files.
        auto paths = pathsOf(at, value);
        if (!paths)
            return stop(paths.failure());
        for (const auto& path : paths.value()) {
            if (m_stopped)
                return;
            readIncluded(at, path, level + 1);
        }
    }

    // The files an include names, in Tor's order.
    platform::Expected<std::vector<fs::path>> pathsOf(const IncludeLine& at, const std::string& value)
    {
        // The checks run from the written text outward: empty, the form of the path, a missing
        // working folder, then the caller's rule. Only after them is a folder listed or a path's
        // kind asked for.
        const fs::path written = platform::pathFromUtf8(value);
        if (value.empty())
            return at.fail("an empty path");
        if (auto failure = platform::unopenedNamedPath(value))
            return at.fail(failure->text);
        if (written.is_relative() && !m_workingFolder)
            return at.fail(platform::isolated(value)
                + " is relative to Tor's working folder, which is known only for a torrc inside a Tor Browser");
        // The rule sees the joined path with its wildcards still in it; it is asked once for each
        // include, not for each match.
        if (const fs::path full = written.is_relative() ? *m_workingFolder / written : written;
            m_mayOpen && !m_mayOpen(full))
            return at.fail(shown(full) + ": not opened by this read");
        // Only what is written is a pattern, not the working folder's name.
        const fs::path base = written.is_relative() ? *m_workingFolder : written.root_path();
        std::vector<fs::path> matches;
        // Without '*' or '?' the path is used as written, any '[' or escape included, and
        // addFiles() fails if it is missing. A pattern that matches nothing yields an empty list
        // instead, and the walk goes on.
        if (!holdsGlob(Name(written.native())))
            matches.push_back(written.is_relative() ? base / written : written);
        else if (auto globbed = globIn(base, written.relative_path()))
            matches = std::move(globbed.value());
        else
            return at.fail(globbed.failure().text);
        std::vector<fs::path> files;
        for (const auto& match : matches) {
            if (auto failure = addFiles(at, match, files))
                return *failure;
        }
        return files;
    }

    // The paths below `base` a relative pattern matches, sorted; none is no
    // failure, as for Tor.
    platform::Expected<std::vector<fs::path>> globIn(const fs::path& base, const fs::path& parts)
    {
        std::vector<fs::path> candidates = {base};
        bool foldersOnly = false;
        for (auto part = parts.begin(); part != parts.end() && !candidates.empty(); ++part) {
            const Name name(part->native());
            if (name.empty()) {
                // A path ending in a separator iterates to an empty last element. The part before
                // it is then not the last, so a wildcard there takes folders only.
                foldersOnly = true; // a final separator
                continue;
            }
            const bool last = std::next(part) == parts.end();
            std::vector<fs::path> next;
            for (const auto& candidate : candidates) {
                if (!isGlobPart(name)) {
                    // A plain part is joined without a look at the disk; whether the result exists
                    // is checked once, after the loop.
                    next.push_back(candidate / unescapedPart(name));
                    continue;
                }
                if (auto failure = platform::othersCouldChangeFolder(candidate.empty() ? fs::path(".") : candidate))
                    return *failure;
                matchIn(candidate, name, last, next);
                if (next.size() > m_limits.files)
                    return platform::Failure{"more than " + std::to_string(m_limits.files) + " files"};
            }
            candidates = std::move(next);
        }
        // Drops what the joined plain parts made up but the disk lacks and, after a final
        // separator, whatever is not a folder.
        std::erase_if(candidates, [foldersOnly](const fs::path& path) {
            const auto kind = platform::pathKind(path);
            return kind == platform::PathKind::Missing || (foldersOnly && kind != platform::PathKind::Folder);
        });
        sortPaths(candidates);
        return candidates;
    }

    void matchIn(const fs::path& folder, Name part, bool last, std::vector<fs::path>& matches) const
    {
        // An unlisted folder matches nothing: the system's glob passes it over.
        auto entries = platform::listFolder(folder.empty() ? fs::path(".") : folder);
        if (!entries)
            return;
        const bool dotted = part.starts_with('.');
        // The system's glob lists "." and ".." too, which only such a part matches.
        if (dotted && kSystemGlob.escapes) {
            // `escapes` stands for the POSIX rules here. Under the Windows rules neither entry is
            // added, and below a leading dot in a name needs no dot in the pattern.
            entries.value().push_back({".", platform::PathKind::Folder});
            entries.value().push_back({"..", platform::PathKind::Folder});
        }
        for (const auto& entry : entries.value()) {
            const Name name(entry.name.native());
            if (name.starts_with('.') && !dotted && kSystemGlob.escapes)
                continue;
            // Before the last part only folders can be gone into; the last part may match an entry
            // of any kind, which addFiles() judges later.
            if ((last || entry.kind == platform::PathKind::Folder) && globMatches(part, name))
                matches.push_back(folder / entry.name);
        }
    }

    // A file as itself, a folder as its files; anything else fails, as Tor
    // fails on it.
    std::optional<platform::Failure> addFiles(const IncludeLine& at, const fs::path& path, std::vector<fs::path>& files)
    {
        const auto kind = platform::pathKind(path);
        if (kind == platform::PathKind::File) {
            files.push_back(path);
        } else if (kind == platform::PathKind::Folder) {
            // "conf.d/" names the folder as "conf.d" does.
            if (auto failure = platform::othersCouldChangeFolder(path.has_filename() ? path : path.parent_path()))
                return at.fail(failure->text);
            auto entries = platform::listFolder(path);
            if (!entries)
                return at.fail(entries.failure().text);
            std::vector<fs::path> inFolder;
            for (const auto& entry : entries.value()) {
                // Only files directly in the folder count; folders inside it are passed over, not
                // descended into.
                if (!Name(entry.name.native()).starts_with('.') && entry.kind == platform::PathKind::File)
                    inFolder.push_back(path / entry.name);
            }
            // Sorted apart and then appended, so that the files of one match stay together in the
            // order of the matches.
            sortPaths(inFolder);
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            return at.fail(shown(path)
                + (kind == platform::PathKind::Missing ? ": no such file or folder" : ": not a file or folder"));
        }
        // `files` grows over all matches of the include, so the bound holds for their sum.
        if (files.size() > m_limits.files)
            return at.fail("more than " + std::to_string(m_limits.files) + " files");
        return std::nullopt;
    }

    void readIncluded(const IncludeLine& at, const fs::path& path, int level)
    {
        // Loops and cached texts are looked up by this identity, not by how the path is spelled.
        const auto identity = platform::fileIdentity(path);
        if (!identity)
            return stop(at.fail(identity.failure().text));
        const auto tooDeep = at.fail("more than " + std::to_string(kMaxLevel) + " nested %includes");
        // A file within itself goes on until Tor's deepest level is passed.
        if (std::find(m_open.begin(), m_open.end(), identity.value()) != m_open.end())
            return stop(tooDeep);
        // With a limit of 1000 the 1000th file is still read and the next one stops the walk. A
        // file included twice counts twice.
        if (++m_filesRead > m_limits.files)
            return stop(at.fail("more than " + std::to_string(m_limits.files) + " files"));
        auto text = cached(at, path, identity.value());
        if (!text)
            return;
        // Tor passes an empty file over before it looks at its level.
        if (level > kMaxLevel && !text->lines.empty())
            return stop(tooDeep);
        // On the stack only while its own options are walked: a file may be included again later,
        // just not from within itself.
        m_open.push_back(identity.value());
        walk(path, *text, level);
        m_open.pop_back();
    }

    // Each file is read once; each time it is walked counts in the bounds.
    std::shared_ptr<const TorrcText> cached(const IncludeLine& at, const fs::path& path,
        const platform::FileIdentity& identity)
    {
        auto found = m_read.find(identity);
        if (found == m_read.end()) {
            auto bytes = platform::readFileOthersCannotChange(path, m_limits.fileSize);
            if (!bytes) {
                stop(at.fail(bytes.failure().text));
                return nullptr;
            }
            // Taken before the bytes are moved into the parser, after which their size can no
            // longer be relied on.
            const std::uint64_t size = bytes.value().size();
            auto text = parseTorrc(std::move(bytes.value()));
            if (!text) {
                stop(at.fail(shown(path) + ": " + text.failure().text));
                return nullptr;
            }
            found = m_read.emplace(identity, Read{std::make_shared<const TorrcText>(std::move(text.value())), size})
                        .first;
        }
        // Added for a cached text too, so repeated includes cannot make the walk endless. At the
        // default 64 MiB, a file of 10 MiB passes six times (60) and stops the walk the seventh
        // time (70).
        m_totalSize += found->second.size;
        if (m_totalSize > m_limits.totalSize) {
            stop(at.fail("more than " + std::to_string(m_limits.totalSize >> 20) + " MiB in all"));
            return nullptr;
        }
        return found->second.text;
    }

    struct Read {
        std::shared_ptr<const TorrcText> text;
        std::uint64_t size = 0;
    };

    std::optional<fs::path> m_workingFolder;
    // A reference, like the path rule below; the limits are copied.
    const OptionVisit& m_visit;
    IncludeLimits m_limits;
    const PathRule& m_mayOpen;
    std::map<platform::FileIdentity, Read> m_read;
    std::vector<platform::FileIdentity> m_open; // the files being walked, outermost first
    std::size_t m_filesRead = 0;
    std::uint64_t m_totalSize = 0;
    std::optional<platform::Failure> m_failure;
    // Set together with `m_failure` by stop(), or alone when the visitor ends the walk.
    bool m_stopped = false;
};

} // namespace

std::optional<platform::Failure> forEachOptionWithIncludes(const fs::path& torrcPath, const TorrcText& text,
    const std::optional<fs::path>& workingFolder, const OptionVisit& visit, const IncludeLimits& limits,
    const PathRule& mayOpen)
{
    IncludeWalk walk(workingFolder, visit, limits, mayOpen);
    // Including torrc itself is a loop too.
    if (const auto identity = platform::fileIdentity(torrcPath))
        walk.enter(identity.value());
    // torrc comes already parsed, so it counts neither as a file read nor towards the total size.
    // The result is ignored because false does not say whether an include failed or the visitor
    // stopped.
    walk.walk(torrcPath, text, 1);
    return walk.failure();
}

platform::Expected<Exclusions> readAroundExitNodes(const fs::path& torrcPath, const TorrcText& text)
{
    // Outside a Tor Browser there is no layout and so no working folder: a relative include then
    // fails, while absolute ones are still read.
    const auto layout = torBrowserLayoutOf(torrcPath);
    Exclusions exclusions;
    std::optional<platform::Failure> setElsewhere;
    const auto failure = forEachOptionWithIncludes(torrcPath, text,
        layout ? std::optional(layout->browserFolder) : std::nullopt,
        [&](const fs::path& file, const OptionLine& option, bool included) {
            if (included && listChange(option.key, "ExitNodes") != ListChange::None) {
                setElsewhere = platform::Failure{"ExitNodes is set on line " + std::to_string(option.firstLine + 1)
                    + " of " + shown(file)
                    + ", which torrc includes. Start changes torrc only: remove that line, "
                      "then press Start again."};
                // Stopping here leaves the walk without a failure, so the message travels in
                // `setElsewhere`. No include is read afterwards, so at most one of the two is set.
                return false;
            }
            // ExitNodes lines of torrc itself come through here as well.
            exclusions.read(option.key, option.value);
            return true;
        });
    if (failure)
        return *failure;
    if (setElsewhere)
        return *setElsewhere;
    return exclusions;
}

} // namespace torrc
