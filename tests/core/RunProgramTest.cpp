/*
 * Runs real shell scripts through platform::runProgram and checks what comes back: output, error
 * text and exit code on success, or the exact failure text. Each test writes its files into its
 * own temporary folder, so a case depends only on what it put there. The scripts report on their
 * own surroundings, which lets the parent see what was handed to the child. The tests rely on
 * /bin/sh and /proc.
 */
#include "platform/RunProgram.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// A killed process whose parent is gone may wait a while for the system to
// reap it: as a zombie it no longer runs.
bool running(int pid)
{
    // Signal 0 delivers nothing; the call only tells whether the pid can be signalled. A zombie
    // still passes, hence the look at its state below.
    if (::kill(pid, 0) != 0)
        return false;
    const auto stat = testing_support::readBytes("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or a ')', so the search
    // goes from the end. In "12 (sleep) S 1" the last ')' is at 9 and the state letter at 11.
    const auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

namespace fs = std::filesystem;

fs::path script(const fs::path& folder, const std::string& name, const std::string& body)
{
    const fs::path path = folder / name;
    testing_support::writeBytes(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
    return path;
}

TEST(RunProgram, RunsWithItsArgumentsInItsFolderWithNothingOfOurs)
{
    const testing_support::TempDir dir;
    fs::create_directory(dir / "work");
    // printf repeats its format for each argument, so even an empty one shows up as "[]".
    const auto program = script(dir.path(), "show",
        "pwd; printf '[%s]' \"$@\"; echo; env; readlink /proc/$$/fd/0; ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo oops >&2; "
        "exit 3\n");
    // A descriptor of ours that a careless start would hand on.
    const int ours = ::dup2(::open("/dev/zero", O_RDONLY), 57);
    // dup2 leaves the copy without close-on-exec, so a plain exec would pass 57 on to the script.
    ASSERT_EQ(ours, 57);
    platform::ProgramRun run;
    run.program = program;
    // A shell in between would split, expand, run or drop these; they must arrive unchanged.
    run.arguments = {"a b", "$HOME", "; rm -rf x", ""};
    run.workingFolder = dir / "work";
    run.libraryFolder = dir / "lib";

    const auto result = platform::runProgram(run);
    ::close(ours);
    ASSERT_TRUE(result.ok()) << result.failure().text;
    // pwd prints the resolved path, hence canonical; the library folder is expected just as it was
    // given.
    const std::string expected = fs::canonical(dir / "work").string() + "\n[a b][$HOME][; rm -rf x][]\n"
        // The shell sets PWD itself; nothing else but the library folder comes in.
        + "LD_LIBRARY_PATH=" + (dir / "lib").string() + "\nPWD=" + fs::canonical(dir / "work").string()
        + "\n/dev/null\n0 1 2 ";
    // After the standard three, only the shell's own hold on its script.
    EXPECT_EQ(result.value().output.substr(0, expected.size()), expected);
    EXPECT_EQ(result.value().output.find(" 57 "), std::string::npos) << result.value().output;
    EXPECT_EQ(result.value().errors, "oops\n");
    EXPECT_EQ(result.value().exitCode, 3);
}

TEST(RunProgram, EndsWhatRunsTooLongOrPrintsTooMuch)
{
    const testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string body;
        std::string failure;
    };
    // The endless printer must pass 1 MiB within the one-second limit to get its own message. In
    // the last case the pipes close early, so end of output must not be taken for the end of the
    // program.
    const Case cases[] = {
        // The shell's child holds the pipe too: the whole group must end.
        {"never answers", "sleep 30 & echo $! > " + (dir / "child").string() + "\nwait\n",
            ": did not answer within 1 second; it was ended"},
        {"prints endlessly", "while :; do echo yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy; done\n",
            ": printed more than 1 MiB; it was ended"},
        {"closes its output and stays", "exec >&- 2>&-; sleep 30\n", ": did not answer within 1 second; it was ended"},
    };
    for (const auto& c : cases) {
        platform::ProgramRun run;
        run.program = script(dir.path(), "program", c.body);
        run.timeLimit = std::chrono::seconds(1);
        const auto result = platform::runProgram(run);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.failure().text, platform::isolated(run.program.string()) + c.failure) << c.name;
    }
    const auto child = testing_support::readBytes(dir / "child");
    // std::stoi throws on empty text; it stops at the newline that echo wrote after the pid.
    ASSERT_FALSE(child.empty());
    EXPECT_FALSE(running(std::stoi(child))) << "the program's own child was left running";
}

TEST(RunProgram, RunsOnlyARegularFileOfTheUserOrRoot)
{
    const testing_support::TempDir dir;
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path program;
        std::string failure;
    };
    // The folder and the device both exist, so finding something at the path is not enough.
    const Case cases[] = {
        {dir / "missing", ": No such file or directory"},
        {dir / "folder", ": not a regular file"},
        {"/dev/null", ": not a regular file"},
    };
    for (const auto& c : cases) {
        platform::ProgramRun run;
        run.program = c.program;
        const auto result = platform::runProgram(run);
        ASSERT_FALSE(result.ok()) << c.program;
        EXPECT_EQ(result.failure().text, platform::isolated(c.program.string()) + c.failure);
    }
}

} // namespace
