#pragma once

#include "support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace fault_testing {

// A small tmpfs that only this process sees: it is mounted inside a mount
// namespace of the process's own, so nothing stays mounted if a test dies.
// Root gets the namespace directly; another user gets it inside a user
// namespace, where the kernel allows that.
class PrivateTmpfs {
public:
    // The mounted file system, or why none could be mounted here.
    static std::variant<std::unique_ptr<PrivateTmpfs>, std::string> mount(std::size_t bytes);
    ~PrivateTmpfs();
    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

    const std::filesystem::path& path() const { return m_folder.path(); }
    std::string listing() const { return m_folder.listing(); }
    // How the namespace was entered, for the test log.
    static std::string how();

    // Writes a file that takes every byte still free: the disk is full.
    void fill() const;
    // From now on every write fails with EROFS, even root's.
    void makeReadOnly() const;

private:
    PrivateTmpfs() = default;
    testing_support::TempDir m_folder;
};

} // namespace fault_testing
