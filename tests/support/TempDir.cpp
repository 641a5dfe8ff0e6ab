/*
 * Makes a uniquely named folder, builds paths and sorted listings from it, and deletes it on
 * destruction. Construction throws if no folder can be made; clean-up ignores errors, as a
 * destructor must not throw.
 */
#include "support/TempDir.h"

#include "platform/Platform.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testing_support {

TempDir::TempDir()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("quellmark-test-" + std::to_string(random()));
        std::error_code error;
        // False also when the name already exists, so a folder is never shared: the next attempt
        // draws another number.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code error;
    // Tests may leave read-only folders and files behind; open them up
    // before removal (Windows deletes no read-only file).
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Setting permissions follows links and could change a target outside this folder.
        if (it->is_symlink(error))
            continue;
        const auto perms = it->is_directory(error) ? std::filesystem::perms::owner_all
                                                   : std::filesystem::perms::owner_write;
        // Kept apart from `error`, which would end the walk at the first refusal.
        std::error_code ignored;
        // A folder is opened up here before the iterator's next step enters it.
        std::filesystem::permissions(it->path(), perms, std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
        std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

// An absolute `name` replaces the folder instead of extending it.
std::filesystem::path TempDir::operator/(std::string_view name) const
{
    return m_path / platform::pathFromUtf8(std::string(name));
}

std::string TempDir::listingOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(platform::utf8FromPath(entry.path().filename()));
    // Directory order is unspecified; sorted, files b and a give "a b", and an empty folder gives
    // "".
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

} // namespace testing_support
