#pragma once

#include "platform/Failure.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Running a helper program to read what it prints: one implementation per
// platform (RunProgram_posix.cpp, RunProgram_win.cpp).
namespace platform {

struct ProgramRun {
    std::filesystem::path program;
    std::vector<std::string> arguments; // UTF-8, each passed as one argument
    std::filesystem::path workingFolder;
    // Folder searched for the program's shared libraries (LD_LIBRARY_PATH);
    // on Windows the program's own folder is searched first anyway.
    std::filesystem::path libraryFolder;
    std::size_t outputLimit = std::size_t(1) << 20;
    std::chrono::milliseconds timeLimit{5000};
};

struct ProgramOutput {
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs a program that must be a regular file owned by the running user or
// root, reached through no link of another user. It gets no shell, a clean
// environment, standard input from nowhere, pipes for its output and no
// other handle of ours, and no console window on Windows. A program that
// prints more than `outputLimit` bytes or runs past `timeLimit` is ended,
// with its group on POSIX, and that is a failure.
Expected<ProgramOutput> runProgram(const ProgramRun& run);

// The file runProgram starts for `program`, or why it refuses it: written
// once (RunProgram.cpp) for both systems' runProgram.
Expected<std::filesystem::path> trustedProgram(const std::filesystem::path& program);

} // namespace platform
