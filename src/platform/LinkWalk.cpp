#include "platform/LinkWalk.h"

#include "platform/WindowsPath.h"

#include <string_view>
#include <vector>

namespace platform::link_walk {

namespace {

using windows_path::isSeparator;
using windows_path::Root;

// A path cut into its root ("C:\", "\\host\share\", "\\?\Volume{...}\") and
// the names after it.
struct Parts {
    std::wstring root;
    std::vector<std::wstring> names;
};

// Where the component that starts at `from` ends, its separator included.
std::size_t afterComponent(std::wstring_view path, std::size_t from)
{
    while (from < path.size() && !isSeparator(path[from]))
        ++from;
    return from < path.size() ? from + 1 : from;
}

std::size_t rootLength(std::wstring_view path)
{
    const bool literal = path.size() >= 4 && isSeparator(path[0]) && path[2] == L'?' && isSeparator(path[3]);
    switch (windows_path::rootOf(path)) {
    case Root::Drive: return afterComponent(path, literal ? 4 : 0);
    case Root::Network: // the host and the share
        return afterComponent(path, afterComponent(path, literal ? 8 : 2));
    case Root::Device: return afterComponent(path, 4);
    default: return 0;
    }
}

// "." and ".." are taken as the system takes them in a link's target: by
// their text, never above the root.
Parts partsOf(std::wstring_view path)
{
    Parts parts;
    const std::size_t root = rootLength(path);
    parts.root = path.substr(0, root);
    for (std::size_t start = root; start < path.size();) {
        const std::size_t end = afterComponent(path, start);
        std::wstring_view name = path.substr(start, end - start);
        if (!name.empty() && isSeparator(name.back()))
            name.remove_suffix(1);
        if (name == L"..") {
            if (!parts.names.empty())
                parts.names.pop_back();
        } else if (!name.empty() && name != L".") {
            parts.names.emplace_back(name);
        }
        start = end;
    }
    return parts;
}

// The root and the first `count` names.
std::wstring joined(const Parts& parts, std::size_t count)
{
    std::wstring path = parts.root;
    for (std::size_t i = 0; i < count; ++i) {
        if (!path.empty() && !isSeparator(path.back()))
            path += L'\\';
        path += parts.names[i];
    }
    return path;
}

// What the link that is name `at` of `parts` names: its NT name made one
// the Win32 calls take, or a relative one set in the link's folder.
std::wstring targetPath(const Parts& parts, std::size_t at, const Target& target)
{
    const std::wstring_view name = target.name;
    if (target.relative)
        return !name.empty() && isSeparator(name[0]) ? parts.root + std::wstring(name.substr(1))
                                                     : joined(parts, at) + L'\\' + target.name;
    if (name.starts_with(L"\\??\\")) {
        const std::wstring rest(name.substr(4));
        switch (windows_path::rootOf(name)) {
        case Root::Drive: return rest;
        case Root::Network: // "\??\UNC\host\share"
            return L"\\\\" + rest.substr(4);
        default: // "\??\Volume{...}\"
            return L"\\\\?\\" + rest;
        }
    }
    // Another name of the system's own, as "\Device\HarddiskVolume2\...".
    return L"\\\\?\\GLOBALROOT" + target.name;
}

} // namespace

Outcome walk(const std::wstring& full, Entries& entries)
{
    Parts parts = partsOf(full);
    int followed = 0;
    for (std::size_t i = 0; i < parts.names.size();) {
        const std::wstring path = joined(parts, i + 1);
        switch (entries.kindOf(path)) {
        case Entries::Kind::Missing: return {};
        case Entries::Kind::Ordinary: ++i; continue;
        case Entries::Kind::Link: break;
        }
        if (!entries.trusted(path))
            return {Outcome::Kind::ForeignLink, path};
        if (++followed > kMostLinks)
            return {Outcome::Kind::TooManyLinks, path};
        Target target;
        if (const std::uint32_t error = entries.targetOf(path, target))
            return {Outcome::Kind::Unreadable, path, error};
        // The rest of the path goes on from where the link leads, walked from its root.
        std::wstring next = targetPath(parts, i, target);
        for (std::size_t rest = i + 1; rest < parts.names.size(); ++rest)
            next += L'\\' + parts.names[rest];
        parts = partsOf(next);
        i = 0;
    }
    return {};
}

} // namespace platform::link_walk
