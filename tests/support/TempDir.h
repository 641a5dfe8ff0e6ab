#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // `name` is UTF-8, as everywhere in the core.
    std::filesystem::path operator/(std::string_view name) const;

    // Names of everything in the folder, sorted: shows left-over temporaries.
    std::string listing() const { return listingOf(m_path); }
    static std::string listingOf(const std::filesystem::path& folder);

private:
    std::filesystem::path m_path;
};

} // namespace testing_support
