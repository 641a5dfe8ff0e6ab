#include "platform/RunProgram.h"

#include "platform/FilePrimitives.h"
#include "platform/SwapRule.h"

namespace platform {

namespace fs = std::filesystem;

// Links are followed only when they are the user's or the system's, and the
// file itself must be regular and, on POSIX, the user's or root's, so that
// no other user chooses what runs with our rights.
Expected<fs::path> trustedProgram(const fs::path& program)
{
    const std::string name = utf8FromPath(program);
    files::Place place;
    if (const auto error = files::locate(program, place, files::Trust::NoForeignLinks, files::kWalkRules))
        return files::describe(name, error);
    files::File file;
    files::Info info;
    if (const auto error = files::openExisting(place, files::Access::Read, file, info))
        return files::describe(name, error);
    if (info.kind != files::Kind::Regular)
        return Failure{isolated(name) + ": not a regular file"};
#ifndef _WIN32
    // Windows reports no owner with a file's information.
    if (!files::trustsOwner(files::Owner{info.owner, {}}))
        return Failure{isolated(name) + ": belongs to another user"};
#endif
    return place.folderPath / place.name;
}

} // namespace platform
