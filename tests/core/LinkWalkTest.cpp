/*
 * Runs platform::link_walk::walk over trees described in tables and checks where it stops. The
 * walk asks the tree what stands at a path, whether a link there is trusted and where it leads;
 * the tree answers from its two lists and touches no disk. The outcome carries a kind, the link
 * concerned and an error code. One test varies where links stand and how their targets are
 * written, the other how many follow one another.
 */
#include "platform/LinkWalk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Wine makes no junctions and keeps no owner but the running user's, so the
// walk is run over a made-up tree, on every system.
namespace {

using platform::link_walk::Entries;
using platform::link_walk::Outcome;
using platform::link_walk::Target;

// One link of a made-up tree. `at` must be spelled as the walk will ask for it, prefix included,
// since paths are compared as exact strings.
struct Link {
    std::wstring at;
    bool trusted = true;
    std::wstring target;
    bool relative = false;
    std::uint32_t error = 0; // its target cannot be read
};

class Tree : public Entries {
public:
    Tree(const std::vector<Link>& links, std::vector<std::wstring> missing) : m_missing(std::move(missing))
    {
        // Of two links with the same `at`, the later one wins.
        for (const Link& link : links)
            m_links[link.at] = link;
    }

    // A path in neither list counts as ordinary, so a row names just the entries that matter to
    // it. A path in both lists would be a link.
    Kind kindOf(const std::wstring& path) override
    {
        if (m_links.contains(path))
            return Kind::Link;
        for (const auto& missing : m_missing)
            if (path == missing)
                return Kind::Missing;
        return Kind::Ordinary;
    }
    // at() throws for a path that is no link, so asking this about anything but a link fails the
    // test.
    bool trusted(const std::wstring& link) override { return m_links.at(link).trusted; }
    std::uint32_t targetOf(const std::wstring& link, Target& target) override
    {
        const Link& found = m_links.at(link);
        // Filled in even when the error is nonzero: the caller must go by the returned code.
        target = Target{found.target, found.relative};
        return found.error;
    }

private:
    std::map<std::wstring, Link> m_links;
    std::vector<std::wstring> m_missing;
};

constexpr bool kForeign = false;

TEST(LinksOnAWindowsPath, AForeignLinkAnywhereOnTheWayIsNamed)
{
    using enum Outcome::Kind;
    struct Row {
        const char* what;
        std::wstring path;
        std::vector<Link> links;
        Outcome::Kind kind;
        std::wstring named;
        std::vector<std::wstring> missing = {};
    };
    const Row rows[] = {
        {"no link", L"C:\\Users\\me\\tb\\torrc", {}, Followed, L""},
        {"the user's own junction", L"C:\\Users\\me\\tb\\torrc", {{L"C:\\Users\\me\\tb", true, L"\\??\\D:\\tb"}},
            Followed, L""},
        {"a foreign link as a folder", L"C:\\shared\\tb\\torrc", {{L"C:\\shared", kForeign, L"\\??\\C:\\Users\\me"}},
            ForeignLink, L"C:\\shared"},
        {"a foreign link as the file", L"C:\\tb\\torrc", {{L"C:\\tb\\torrc", kForeign, L"\\??\\C:\\Users\\me\\x"}},
            ForeignLink, L"C:\\tb\\torrc"},
        {"a trusted junction into a foreign one", L"C:\\Users\\me\\tb\\torrc",
            {{L"C:\\Users\\me\\tb", true, L"\\??\\D:\\shared\\evil\\tb"},
                {L"D:\\shared\\evil", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"D:\\shared\\evil"},
        {"the rest of the path goes on after the target", L"C:\\Users\\me\\tb\\Data\\torrc",
            {{L"C:\\Users\\me\\tb", true, L"\\??\\D:\\tor"}, {L"D:\\tor\\Data", kForeign, L"\\??\\E:\\x"}}, ForeignLink,
            L"D:\\tor\\Data"},
        {"a relative symbolic link, set in its own folder", L"C:\\Users\\me\\tb\\torrc",
            {{L"C:\\Users\\me\\tb", true, L"..\\..\\shared\\.\\tb", true}, {L"C:\\shared", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"C:\\shared"},
        {"a relative symbolic link from its drive's root", L"D:\\me\\tb\\torrc",
            {{L"D:\\me\\tb", true, L"\\shared\\tb", true}, {L"D:\\shared", kForeign, L"\\??\\E:\\x"}}, ForeignLink,
            L"D:\\shared"},
        {"no \"..\" above the root", L"C:\\tb\\torrc",
            {{L"C:\\tb", true, L"..\\..\\..\\shared", true}, {L"C:\\shared", kForeign, L"\\??\\E:\\x"}}, ForeignLink,
            L"C:\\shared"},
        {"a chain of trusted links into a foreign one", L"C:\\a\\torrc",
            {{L"C:\\a", true, L"\\??\\C:\\b"}, {L"C:\\b", true, L"\\??\\C:\\c\\d"}, {L"C:\\c\\d", true, L"e", true},
                {L"C:\\c\\e", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"C:\\c\\e"},
        {"a junction to a share", L"C:\\tb\\torrc",
            {{L"C:\\tb", true, L"\\??\\UNC\\host\\share\\tb"}, {L"\\\\host\\share\\tb", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"\\\\host\\share\\tb"},
        {"a mounted volume", L"C:\\mnt\\tb\\torrc",
            {{L"C:\\mnt", true, L"\\??\\Volume{1234}\\"}, {L"\\\\?\\Volume{1234}\\tb", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"\\\\?\\Volume{1234}\\tb"},
        {"a long path's form", L"\\\\?\\C:\\Users\\me\\tb\\torrc",
            {{L"\\\\?\\C:\\Users\\me\\tb", true, L"\\??\\D:\\tb"}, {L"D:\\tb", kForeign, L"\\??\\E:\\x"}}, ForeignLink,
            L"D:\\tb"},
        {"a share's folder", L"\\\\host\\share\\tb\\torrc", {{L"\\\\host\\share\\tb", kForeign, L"\\??\\E:\\x"}},
            ForeignLink, L"\\\\host\\share\\tb"},
        {"a foreign link is refused before its target is read", L"C:\\tb\\torrc",
            {{L"C:\\tb", kForeign, L"", false, 5}}, ForeignLink, L"C:\\tb"},
        {"a trusted link that cannot be read", L"C:\\tb\\torrc", {{L"C:\\tb", true, L"", false, 5}}, Unreadable,
            L"C:\\tb"},
        {"what is missing is left to the open", L"C:\\gone\\tb\\torrc", {{L"C:\\gone\\tb", kForeign, L"\\??\\E:\\x"}},
            Followed, L"", {L"C:\\gone"}},
        {"a target that is missing", L"C:\\tb\\torrc",
            {{L"C:\\tb", true, L"\\??\\D:\\gone\\tb"}, {L"D:\\gone\\tb", kForeign, L"\\??\\E:\\x"}}, Followed, L"",
            {L"D:\\gone"}},
    };
    for (const Row& row : rows) {
        Tree tree(row.links, row.missing);
        const Outcome outcome = platform::link_walk::walk(row.path, tree);
        EXPECT_EQ(outcome.kind, row.kind) << row.what;
        EXPECT_EQ(outcome.link, row.named) << row.what;
        // Two rows carry error 5, but the foreign link's must not reach the outcome, as its target
        // is not to be read.
        EXPECT_EQ(outcome.error, row.kind == Unreadable ? 5u : 0u) << row.what;
    }
}

// Windows follows 63 links in one name and refuses the 64th.
TEST(LinksOnAWindowsPath, FollowingStopsWhereWindowsWould)
{
    constexpr int kMostLinks = 63;
    // Makes links l0 to l(length - 1), each leading to the next; the last leads to a name that is
    // no link and so counts as ordinary.
    const auto chain = [](int length) {
        std::vector<Link> links;
        for (int i = 0; i < length; ++i)
            links.push_back({L"C:\\l" + std::to_wstring(i), true, L"\\??\\C:\\l" + std::to_wstring(i + 1)});
        return links;
    };
    Tree longest(chain(kMostLinks), {});
    EXPECT_EQ(platform::link_walk::walk(L"C:\\l0\\torrc", longest).kind, Outcome::Kind::Followed);

    // With 64 links, l0 to l63, the 63rd one followed leads to l63, itself a link: that one is
    // refused and named.
    Tree tooLong(chain(kMostLinks + 1), {});
    const Outcome refused = platform::link_walk::walk(L"C:\\l0\\torrc", tooLong);
    EXPECT_EQ(refused.kind, Outcome::Kind::TooManyLinks);
    EXPECT_EQ(refused.link, L"C:\\l" + std::to_wstring(kMostLinks));

    // A link to itself never reaches an ordinary path, so the limit on links is what has to end
    // the walk.
    Tree loop({{L"C:\\tb", true, L"\\??\\C:\\tb"}}, {});
    EXPECT_EQ(platform::link_walk::walk(L"C:\\tb\\torrc", loop).kind, Outcome::Kind::TooManyLinks);
}

} // namespace
