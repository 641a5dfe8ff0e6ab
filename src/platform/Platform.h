#pragma once

#include "platform/ContentWriter.h"
#include "platform/Failure.h"
#include "platform/Launch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The operating-system seam: what the layers above need from the system.
// Reading and replacing files is one policy for every system
// (ReplaceFile.cpp, over the primitives of FilePrimitives.h); the rest has
// one implementation per system (Platform_posix.cpp, Platform_win.cpp).
namespace platform {

// A UTF-8 text (as typed or picked by the user) as a path, unchanged; on
// Windows only, where no name holds a double quote, one pair of quotes
// around the whole text is not part of it.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);
// A name written in the program, as a path. Converted as every other text:
// a narrow path would bring the C++ library's locale conversions into the
// Windows program.
inline std::filesystem::path builtInName(std::string_view name)
{
    return pathFromUtf8(std::string(name));
}

// The whole content of a file. Others may read it meanwhile, not write it.
// A missing file fails with `notFound` set.
Expected<std::string> readFile(const std::filesystem::path& path);
// The same for a file that is refused beyond `maxSize` bytes, before any of
// it is read or room is taken for it.
Expected<std::string> readFile(const std::filesystem::path& path, std::uint64_t maxSize);

// Replaces the content of `path` durably and atomically: a temporary file
// beside the target is written, flushed to disk and renamed over it. A
// symbolic link is followed and stays a link; permission bits are kept; a
// target we may not write is a failure even where a rename would succeed.
// On failure the old file is untouched and no temporary file is left. A link
// is followed only when it belongs to the running user or to root. On
// Windows a file another program holds is tried again for a moment, then
// rewritten in place where that program lets others write.
std::optional<Failure> replaceFile(const std::filesystem::path& path, std::string_view bytes);

// The same, for content given piece by piece: `content` writes each piece in
// order to the writer. Large content made of many pieces is never joined in
// memory first.
using Content = std::function<void(ContentWriter& writer)>;
std::optional<Failure> replaceFile(const std::filesystem::path& path, const Content& content);

// A file read in order to be replaced: its bytes, and the file and folder
// they came from, held until the replace below, which writes that very file
// in that very folder or nothing. On POSIX systems a path on which a user
// other than the running one and root could rename or replace an entry is
// refused, as is a file with more than one name in a folder others may
// write; the failure names the folder or file. With IfMissing::Create a
// missing file in a folder that is there is no failure: `found` is false,
// and the replace creates it.
struct HeldFile;
struct FileToReplace {
    std::string bytes;
    bool found = true;
    std::shared_ptr<const HeldFile> held;
};
enum class IfMissing { Fail, Create };
Expected<FileToReplace> readToReplace(const std::filesystem::path& path, IfMissing ifMissing,
    std::uint64_t maxSize = std::uint64_t(1) << 30);
std::optional<Failure> replaceFile(const FileToReplace& read, const Content& content);

// The whole content of a file that no user but the running one and root
// could swap (as above) or write; one that another user could is a failure
// that names it. For files read but never written, whose content counts as
// much as the written one's.
Expected<std::string> readFileOthersCannotChange(const std::filesystem::path& path,
    std::uint64_t maxSize = std::uint64_t(1) << 30);
// The same for a folder whose files are read: a failure naming it, or a
// folder on its path, when another user could add, swap or change them.
std::optional<Failure> othersCouldChangeFolder(const std::filesystem::path& folder);

// Whether another process holds the lock of a file, as a running Tor holds
// `lock` in its data folder. A missing file is Free; a file that cannot be
// opened or locked for another reason is Unknown. The file is never created,
// truncated or kept locked.
enum class LockState { Free, Held, Unknown };
LockState probeLock(const std::filesystem::path& lockFile);

// The file a chain of symbolic links ends at; any other path as given.
std::filesystem::path linkTarget(const std::filesystem::path& path);

// What a folder holds, asked of the system (on Windows, std::filesystem's
// own operations would bring a stream library into the program): the names
// of the regular files directly in it, as full paths, in no set order;
// nothing when it cannot be listed.
std::vector<std::filesystem::path> regularFilesIn(const std::filesystem::path& folder);
bool isFolder(const std::filesystem::path& path);
// Removes a file of our own, such as a scratch copy; whether it was there
// is of no interest.
void removeFile(const std::filesystem::path& path);

// The folder holding the running executable.
std::filesystem::path executableFolder();

} // namespace platform
