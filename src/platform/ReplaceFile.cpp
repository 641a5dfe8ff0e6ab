// How a file is read and replaced, on every system: which way of writing is
// taken, what is put back, what is cleaned up. The system's part is only the
// primitives of FilePrimitives.h.
#include "platform/FilePrimitives.h"
#include "platform/FileRules.h"
#include "platform/LinkOwner.h"
#include "platform/Platform.h"
#include "platform/SwapRule.h"
#include "platform/TemporaryName.h"

#include <chrono>
#include <optional>
#include <thread>

namespace platform {

namespace fs = std::filesystem;
using files::Error;
using files::File;
using files::Info;
using files::Kind;
using files::Place;

namespace files {

namespace {

// What our own refusals say, after the file's name.
struct OwnReason {
    Error error;
    const char* text;
};

constexpr OwnReason kOwnReasons[] = {
    {kLinkOfAnotherUser, "a link owned by another user; not followed"},
    {kInUse, "the file is in use by another program; close it, then press Start again."},
    {kReplacedMeanwhile, "another file took its place while it was written; nothing was written"},
    {kReplacedWhileRead, "another file took its place while it was read; nothing was written"},
    {kFolderOthersMayWrite, "other users can write to this folder, so they could swap the files in it"},
    {kFolderOfAnotherUser, "this folder belongs to another user, who could swap the files in it"},
    {kNamesInSharedFolder, "the file has more than one name, in a folder other users can write to"},
    {kFileOthersMayWrite, "other users can write to this file"},
    {kFileOfAnotherUser, "this file belongs to another user, who can change it"},
};

} // namespace

// A link is followed, and on POSIX a folder or file is trusted not to be
// swapped or changed behind our back, only where its owner could change the
// file anyway: the running user or the system. Any other user's link would
// send the write where that user chose.
bool followsLinkOf(std::uint32_t owner, std::uint32_t user)
{
    return owner == user || owner == 0;
}

bool followsLinkOf(std::string_view owner, std::string_view user)
{
    constexpr std::string_view kTrusted[] = {
        "S-1-5-32-544", // Administrators
        "S-1-5-18", // SYSTEM
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", // TrustedInstaller
    };
    if (owner.empty())
        return false;
    if (owner == user)
        return true;
    for (const std::string_view trusted : kTrusted)
        if (owner == trusted)
            return true;
    return false;
}

bool trustsOwner(const Owner& owner)
{
#ifdef _WIN32
    return followsLinkOf(owner.sid, runningUser().sid);
#else
    return followsLinkOf(owner.id, runningUser().id);
#endif
}

#ifdef _WIN32
bool followsLinkAt(const fs::path& link)
{
    return trustsOwner(ownerOf(link));
}
#endif

Failure describe(const std::string& name, Error error)
{
    for (const auto& own : kOwnReasons) {
        if (error.code == own.error.code)
            return Failure{isolated(name) + ": " + own.text};
    }
    return Failure{isolated(name) + ": " + reason(error)};
}

} // namespace files

namespace {

std::optional<Failure> kindFailure(const std::string& name, Kind kind)
{
    switch (kind) {
    case Kind::Regular:
        return std::nullopt;
    case Kind::Folder:
        return files::describe(name, files::isFolder());
    case Kind::NamedPipe:
        return rules::notRegular(name, "a named pipe");
    case Kind::CharacterDevice:
        return rules::notRegular(name, "a character device");
    case Kind::BlockDevice:
        return rules::notRegular(name, "a block device");
    case Kind::Socket:
        return rules::notRegular(name, "a socket");
    case Kind::Special:
        break;
    }
    return rules::notRegular(name, "a special file");
}

Failure failureOf(const std::string& name, Error error)
{
    auto failure = files::describe(name, error);
    failure.notFound = files::isNotFound(error);
    return failure;
}

// Where `path` is, by the policy's rules.
Error locate(const fs::path& path, Place& place, files::Trust trust = files::Trust::NoForeignLinks)
{
    return files::locate(path, place, trust, files::kWalkRules);
}

// What locate() refused is named by it: a folder on the way, or a link.
Failure failureOf(const std::string& name, const Place& place, Error error)
{
    if (!place.refused.empty())
        return failureOf(place.refused, error);
    return failureOf(error.code == files::kLinkOfAnotherUser.code ? place.shown : name, error);
}

// The rest of an open regular file, from where it stands. Its size is only
// a hint: the file may grow while it is read.
Expected<std::string> readOpen(const File& file, const std::string& name, const Info& info,
    std::uint64_t maxSize = rules::kMaxFileSize)
{
    if (info.size > maxSize)
        return rules::tooLarge(name, maxSize);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.size));
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        std::size_t count = 0;
        if (const Error error = files::read(file, buffer.data(), buffer.size(), count))
            return failureOf(name, error);
        if (count == 0)
            return bytes;
        if (bytes.size() + count > maxSize)
            return rules::tooLarge(name, maxSize);
        bytes.append(buffer.data(), count);
    }
}

// Another program (a scanner, an indexer, a backup) often holds a file for
// a moment: the step is tried again for about 1.4 s in all before the
// program is taken to hold it for good.
template <typename Step>
Error retriedWhileBusy(const Place& place, Step step)
{
    Error error = step();
    for (int attempt = 1; attempt <= 10 && error && files::isBusy(place, error); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt));
        error = step();
    }
    return error;
}

// Writes the content through a small buffer; the first error stops it.
Error writeContent(const File& file, const Content& content)
{
    Error error;
    ContentWriter writer([&file, &error](std::string_view bytes) {
        error = files::writeAll(file, bytes);
        return !error;
    });
    content(writer);
    writer.finish();
    return error;
}

void putBack(const File& file, std::string_view old)
{
    (void)(!files::rewind(file) && !files::writeAll(file, old) && !files::truncate(file, old.size())
        && !files::flush(file));
}

// Overwrites the file itself, which keeps its owner, rights and every other
// name it has. A failed write puts the old bytes back; a crash during it can
// leave the file part new, part old (see docs/RELIABILITY.md). `opened` is
// the file as the replace found it: written through that open where it
// allows, else it must still be the same file when opened again.
std::optional<Failure> rewriteInPlace(const Place& place, const Content& content, File& opened, const Info& seen)
{
    File reopened;
    Info info = seen;
    if (!seen.reusable) {
        if (const Error error = files::openExisting(place, files::Access::ReadWrite, reopened, info))
            return failureOf(place.shown, files::isBusy(place, error) ? files::kInUse : error);
        if (auto failure = kindFailure(place.shown, info.kind))
            return failure;
        if (!files::sameFile(info, seen))
            return files::describe(place.shown, files::kReplacedMeanwhile);
    }
    const File& file = seen.reusable ? opened : reopened;
    const auto old = readOpen(file, place.shown, info);
    if (!old)
        return old.failure();
    const std::uint64_t size = ContentWriter::countBytes(content);
    // Room for the new content is taken first: a full disk then stops the
    // write before any byte has changed.
    if (size > old.value().size())
        if (const Error error = files::reserve(file, size))
            return files::describe(place.shown, error);
    Error error;
    try {
        if (!(error = files::rewind(file)) && !(error = writeContent(file, content)) && !(error = files::truncate(file, size)))
            error = files::flush(file);
    } catch (...) {
        putBack(file, old.value());
        throw;
    }
    if (!error)
        return std::nullopt;
    putBack(file, old.value());
    return files::describe(place.shown, error);
}

// Removes the temporary on every way out but its rename.
class TemporaryGuard {
public:
    TemporaryGuard(const Place& place, files::Temporary& temporary) : m_place(place), m_temporary(temporary) {}
    ~TemporaryGuard() { files::discard(m_place, m_temporary); }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

private:
    const Place& m_place;
    files::Temporary& m_temporary;
};

// What a crash or kill of an earlier write left beside the target.
void removeStaleTemporaries(const Place& place)
{
    for (const auto& name : files::namesInFolder(place))
        if (isTemporaryNameOf(name, place.name))
            files::removeIfStale(place, name);
}

// The name still refers to the file found at the start: else someone put
// another file there meanwhile, and the rename would replace that one.
Error stillTheSame(const Place& place, bool existed, const Info& seen)
{
    Info now;
    const Error error = files::identify(place, now);
    if (!existed)
        return error && files::isNotFound(error) ? Error{} : files::kReplacedMeanwhile;
    if (error)
        return files::isNotFound(error) ? files::kReplacedMeanwhile : error;
    return files::sameFile(now, seen) ? Error{} : files::kReplacedMeanwhile;
}

// `read`: the file a read found at the place (nullptr: none), which must be
// the one replaced; nullopt when no read came first.
// Whether the name still refers to what a read found there (nullptr: nothing).
Error stillWhatWasRead(const Place& place, const Info* read)
{
    Info now;
    const Error error = files::identify(place, now);
    if (error && !files::isNotFound(error))
        return error;
    return !error == (read != nullptr) && (error || files::sameFile(now, *read)) ? Error{} : files::kReplacedWhileRead;
}

std::optional<Failure> replaceAt(const Place& place, const Content& content,
    std::optional<const Info*> read = std::nullopt)
{
    const std::string& name = place.shown;
    if (read)
        if (const Error error = stillWhatWasRead(place, *read))
            return files::describe(name, error);
    // Opened once: writing it is the one test that tells whether we may
    // change the file (a rename would ignore its rights), and the file
    // opened is the one replaced or rewritten, never another put there since.
    File target;
    Info info;
    const Error opened = retriedWhileBusy(place, [&] { return files::openExisting(place, files::Access::Write, target, info); });
    if (opened && !files::isNotFound(opened))
        return files::describe(name, files::isBusy(place, opened) ? files::kInUse : opened);
    const bool exists = !opened;
    if (read && (exists != (*read != nullptr) || (exists && !files::sameFile(info, **read))))
        return files::describe(name, files::kReplacedWhileRead);
    if (exists)
        if (auto failure = kindFailure(name, info.kind))
            return failure;
    // A rename would leave the file's other names with the old content.
    if (exists && info.links > 1)
        return rewriteInPlace(place, content, target, info);

    files::Temporary temporary;
    if (const Error error = files::createTemporary(place, temporary)) {
        if (exists)
            return rewriteInPlace(place, content, target, info);
        return Failure{"cannot create a file beside " + isolated(name) + ": " + files::reason(error)};
    }
    std::optional<Failure> failure;
    bool inPlace = false;
    {
        const TemporaryGuard guard(place, temporary);
        const auto commit = [&] {
            if (const Error error = stillTheSame(place, exists, info))
                return error;
            return files::commit(place, temporary, exists ? &info : nullptr);
        };
        // Failures name the user's file: the temporary one is gone when they read it.
        if (exists && files::keepOwner(temporary, info))
            inPlace = true;
        else if (Error error = files::setRights(temporary, exists ? &info : nullptr); error
                 || (error = writeContent(temporary.file, content)) || (error = files::flush(temporary.file))
                 || (error = retriedWhileBusy(place, commit))) {
            // Held still, yet perhaps open to writers: then the file itself
            // can take the new content.
            if (exists && files::isBusy(place, error))
                inPlace = true;
            else
                failure = files::describe(name, error);
        }
    }
    if (inPlace)
        return rewriteInPlace(place, content, target, info);
    if (failure)
        return failure;
    files::syncFolder(place);
    removeStaleTemporaries(place);
    return std::nullopt;
}

Failure failureOf(const std::string& name, const std::exception& exception)
{
    return Failure{isolated(name) + ": " + failureFrom(exception).text};
}

// What every call by path does around its work: a path the system would cut
// short at a NUL is refused, and what is thrown is named, as a failure.
template <typename Result, typename Work>
Result guarded(const fs::path& path, Work work)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    const std::string name = utf8FromPath(path);
    try {
        return work(name);
    } catch (const std::exception& exception) {
        return failureOf(name, exception);
    }
}

// Finds `path` as a replace would, and refuses it where another user could
// change it: the file, opened into `file` to be read, or (no `file`) the
// folder itself. `place` stays held while the file is read.
std::optional<Failure> othersCannotChange(const std::string& name, const fs::path& path, Place& place, File* file,
    Info& info)
{
    if (const Error error = locate(path, place, files::Trust::NotSwappable))
        return failureOf(name, place, error);
    if (const Error error
        = file ? files::openExisting(place, files::Access::Read, *file, info) : files::identify(place, info))
        return failureOf(name, error);
    if (file)
        if (auto failure = kindFailure(name, info.kind))
            return failure;
    if (const Error error = files::othersMayChange(place, info)) {
        if (file)
            return failureOf(name, place, error);
        // Even where the sticky bit guards our entries, others may add files.
        return failureOf(name, place,
            error.code == files::kFileOfAnotherUser.code ? files::kFolderOfAnotherUser : files::kFolderOthersMayWrite);
    }
    return std::nullopt;
}

} // namespace

fs::path linkTarget(const fs::path& path)
{
    return files::resolveLinksOf(path);
}

Expected<std::string> readFile(const fs::path& path)
{
    return readFile(path, rules::kMaxFileSize);
}

Expected<std::string> readFile(const fs::path& path, std::uint64_t maxSize)
{
    return guarded<Expected<std::string>>(path, [&](const std::string& name) -> Expected<std::string> {
        Place place;
        if (const Error error = locate(path, place))
            return failureOf(name, place, error);
        File file;
        Info info;
        if (const Error error = files::openExisting(place, files::Access::Read, file, info))
            return failureOf(name, error);
        if (auto failure = kindFailure(name, info.kind))
            return *failure;
        return readOpen(file, name, info, maxSize);
    });
}

std::optional<Failure> replaceFile(const fs::path& path, std::string_view bytes)
{
    return replaceFile(path, [bytes](ContentWriter& writer) { writer.write(bytes); });
}

std::optional<Failure> replaceFile(const fs::path& path, const Content& content)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    std::string name = utf8FromPath(path);
    try {
        Place place;
        if (const Error error = locate(path, place, files::Trust::NotSwappable)) {
            if (files::isNotFound(error))
                return Failure{"cannot create a file beside " + isolated(name) + ": " + files::reason(error)};
            return failureOf(name, place, error);
        }
        name = place.shown;
        return replaceAt(place, content);
    } catch (const std::exception& exception) {
        return failureOf(name, exception);
    }
}

struct HeldFile {
    Place place;
    // The file read, if there was one.
    std::optional<Info> read;
};

Expected<FileToReplace> readToReplace(const fs::path& path, IfMissing ifMissing, std::uint64_t maxSize)
{
    return guarded<Expected<FileToReplace>>(path, [&](const std::string& name) -> Expected<FileToReplace> {
        auto held = std::make_shared<HeldFile>();
        Place& place = held->place;
        if (const Error error = locate(path, place, files::Trust::NotSwappable))
            return failureOf(name, place, error);
        File file;
        Info info;
        const Error error = files::openExisting(place, files::Access::Read, file, info);
        if (error && (!files::isNotFound(error) || ifMissing == IfMissing::Fail))
            return failureOf(name, error);
        FileToReplace result;
        result.found = !error;
        if (result.found) {
            if (auto failure = kindFailure(name, info.kind))
                return *failure;
            auto bytes = readOpen(file, name, info, maxSize);
            if (!bytes)
                return bytes.failure();
            result.bytes = std::move(bytes.value());
            held->read = info;
        }
        result.held = std::move(held);
        return result;
    });
}

std::optional<Failure> replaceFile(const FileToReplace& read, const Content& content)
{
    const Place& place = read.held->place;
    try {
        return replaceAt(place, content, read.held->read ? &*read.held->read : nullptr);
    } catch (const std::exception& exception) {
        return failureOf(place.shown, exception);
    }
}

Expected<std::string> readFileOthersCannotChange(const fs::path& path, std::uint64_t maxSize)
{
    return guarded<Expected<std::string>>(path, [&](const std::string& name) -> Expected<std::string> {
        Place place;
        File file;
        Info info;
        if (auto failure = othersCannotChange(name, path, place, &file, info))
            return *failure;
        return readOpen(file, name, info, maxSize);
    });
}

std::optional<Failure> othersCouldChangeFolder(const fs::path& folder)
{
    return guarded<std::optional<Failure>>(folder, [&](const std::string& name) {
        Place place;
        Info info;
        return othersCannotChange(name, folder, place, nullptr, info);
    });
}

} // namespace platform
