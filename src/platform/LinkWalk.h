#pragma once

#include <cstdint>
#include <string>

// Whether a Windows path leads through a link no one trusted made: every
// component is looked at, and where a trusted junction or symbolic link
// leads elsewhere, every component of where it leads, as the system would
// reach them. Text only, so that it is tested on every system; Files_win.cpp
// gives it the system's answers.
namespace platform::link_walk {

// Where a link leads, as its reparse data holds it.
struct Target {
    // "\??\D:\shared" for a junction or an absolute symbolic link; "..\tb"
    // or "\tb" for a relative one.
    std::wstring name;
    bool relative = false;
};

// What the system says of a path on the way.
class Entries {
public:
    enum class Kind { Missing, Ordinary, Link };

    virtual ~Entries() = default;
    // A junction or symbolic link is a Link; any other reparse point is Ordinary.
    virtual Kind kindOf(const std::wstring& path) = 0;
    virtual bool trusted(const std::wstring& link) = 0;
    // 0, or the system's error where the target cannot be read.
    virtual std::uint32_t targetOf(const std::wstring& link, Target& target) = 0;
};

// Windows gives up on a name after following this many links.
inline constexpr int kMostLinks = 63;

struct Outcome {
    enum class Kind {
        Followed, // nothing refused (a missing part is left to the open that follows)
        ForeignLink, // `link` is not trusted
        TooManyLinks, // `link` would be one more than kMostLinks
        Unreadable, // `link`'s target could not be read: `error`
    };
    Kind kind = Kind::Followed;
    std::wstring link;
    std::uint32_t error = 0;
};

// `full` is a full path ("C:\...", "\\host\share\...", or their "\\?\" forms).
Outcome walk(const std::wstring& full, Entries& entries);

} // namespace platform::link_walk
