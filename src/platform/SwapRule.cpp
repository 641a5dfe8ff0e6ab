#include "platform/SwapRule.h"

namespace platform::files {

bool othersMayWrite(const Permissions& permissions)
{
    if (permissions.writableByAll)
        return true;
    return permissions.writableByGroup && !permissions.groupOfOwnerAlone;
}

// The rule of OpenSSH's StrictModes for each folder on the way: only its
// owner and root may rename what it holds, unless the sticky bit keeps
// others from the entry we go through, which must then be ours or root's.
// Two names of one file where others may write could both be theirs.
Refusal swapRule(const Permissions& folder, const Permissions* entry, bool last)
{
    if (!trustsOwner(folder.owner))
        return {kFolderOfAnotherUser};
    if (!othersMayWrite(folder))
        return {};
    if (!folder.sticky)
        return {kFolderOthersMayWrite};
    // Its owner may rename it: a folder says so on the next step.
    if (entry && !trustsOwner(entry->owner))
        return {entry->kind == Kind::Folder ? Error{} : kFileOfAnotherUser, true};
    if (last && entry && entry->kind == Kind::Regular && entry->links > 1)
        return {kNamesInSharedFolder, true};
    return {};
}

Error othersMayChange(Place& place, const Info& info)
{
    const auto permissions = permissionsOf(info);
    if (!permissions)
        return {};
    const bool trusted = trustsOwner(permissions->owner);
    if (!trusted || othersMayWrite(*permissions)) {
        place.refused = utf8FromPath(place.folderPath / place.name);
        return trusted ? kFileOthersMayWrite : kFileOfAnotherUser;
    }
    return {};
}

} // namespace platform::files
