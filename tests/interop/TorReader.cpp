/*
 * Runs the Tor binary once for each question asked about a torrc and returns its exit status with
 * both output streams. The two public readers differ only in the mode they pass to one private
 * method, which adds fixed overrides, sends the streams to files in the scratch folder, and
 * removes those files after reading them. The file names are fixed, so readers that run at the
 * same time need separate scratch folders. The free functions find the binary and split a listing
 * by option name.
 */
#include "TorReader.h"

#include "support/Bytes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace interop {

namespace fs = std::filesystem;

namespace {

// A last line without a newline still counts, and a final newline adds no empty entry. Carriage
// returns stay in the lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Folders can pass the X_OK test too, where that bit means search, so the file type is checked as
// well.
bool isExecutable(const fs::path& path)
{
    return fs::is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

// The mode is set in a second step, so it holds whatever the umask is and also for a folder that
// already existed.
fs::path makePrivateFolder(const fs::path& path)
{
    fs::create_directory(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    return path;
}

// Takes the error number as an argument because the posix_spawn functions return theirs instead of
// setting errno.
void check(int error, const char* what)
{
    if (error != 0)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

} // namespace

bool TorRun::saysValid() const
{
    return exitStatus == 0 && output.find("Configuration was valid") != std::string::npos;
}

std::vector<std::string> TorRun::complaints() const
{
    std::vector<std::string> found;
    for (const auto& line : lines(output + errors)) {
        // The text before the mark is cut off: "12:00:00 [warn] text" is kept as "[warn] text".
        // Messages from stdout come before those from stderr, whichever was printed first.
        for (const char* level : {"[warn] ", "[err] "}) {
            if (const auto at = line.find(level); at != std::string::npos)
                found.push_back(line.substr(at));
        }
    }
    return found;
}

std::string TorRun::transcript() const
{
    return "exit status " + std::to_string(exitStatus) + "\n--- stdout\n" + output + "--- stderr\n" + errors;
}

// The first match in PATH order wins. Empty PATH elements, which a shell would take as the current
// folder, are skipped.
std::optional<fs::path> findTor()
{
    if (const char* path = std::getenv("PATH")) {
        std::istringstream folders(path);
        for (std::string folder; std::getline(folders, folder, ':');) {
            if (!folder.empty() && isExecutable(fs::path(folder) / "tor"))
                return fs::path(folder) / "tor";
        }
    }
    // Debian puts Tor in sbin, which a normal user's PATH may lack.
    for (const char* candidate : {"/usr/sbin/tor", "/usr/bin/tor"}) {
        if (isExecutable(candidate))
            return fs::path(candidate);
    }
    return std::nullopt;
}

// `scratch` must already exist, because create_directory makes only the last level of a path. In
// the overrides, option names and values alternate, ready to be appended as command-line
// arguments.
TorReader::TorReader(fs::path tor, const fs::path& scratch, std::optional<fs::path> workingFolder)
    : m_tor(std::move(tor))
    , m_scratch(scratch)
    , m_workingFolder(std::move(workingFolder))
{
    // The fixtures name folders of another machine, and Tor insists that its
    // data and onion-auth folders exist (it would create the data folder, so
    // it must not be the fixture's). The GeoIP files are named but not opened
    // before Tor really starts, so the fixtures' own GeoIP lines stay in play.
    // Tor wants private folders for a real start; as root these modes only
    // warn, so no change of user is needed.
    m_overrides = {
        "DataDirectory", makePrivateFolder(scratch / "tor-data").string(),
        "ClientOnionAuthDir", makePrivateFolder(scratch / "tor-onion-auth").string(),
        "DisableNetwork", "1",
    };
}

TorRun TorReader::verify(const fs::path& torrc) const
{
    return run(torrc, {"--verify-config"});
}

TorRun TorReader::dumpShort(const fs::path& torrc) const
{
    return run(torrc, {"--dump-config", "short"});
}

TorRun TorReader::run(const fs::path& torrc, const std::vector<std::string>& mode) const
{
    // No defaults file: the system's own Tor settings must not mix in.
    std::vector<std::string> args = {m_tor.string(), "--defaults-torrc", "/dev/null", "-f", torrc.string()};
    args.insert(args.end(), mode.begin(), mode.end());
    // Options on Tor's command line replace those of the same name in the torrc, so these win over
    // whatever the file says.
    args.insert(args.end(), m_overrides.begin(), m_overrides.end());
    // These pointers lead into the strings of `args`, which must not be changed or resized until
    // the process has been spawned.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const fs::path outPath = m_scratch / "tor.stdout";
    const fs::path errPath = m_scratch / "tor.stderr";
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "stdin");
    check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
              O_WRONLY | O_CREAT | O_TRUNC, 0600), "stdout");
    check(posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
              O_WRONLY | O_CREAT | O_TRUNC, 0600), "stderr");
    // The child performs its actions in the order they were added. With the folder change last, a
    // relative scratch path still counts from the parent's folder, while relative paths to Tor or
    // the torrc would count from the new one.
    if (m_workingFolder)
        check(posix_spawn_file_actions_addchdir_np(&actions, m_workingFolder->c_str()), "working folder");
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    check(spawned, ("cannot start " + m_tor.string()).c_str());

    int status = 0;
    // A signal may interrupt the wait with EINTR while Tor is still running, so only other errors
    // end the loop.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            check(errno, "waitpid");
    }
    TorRun result;
    // A Tor killed by signal 9 gives 137, which cannot be mistaken for the 0 or 1 of a normal
    // exit.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = testing_support::readBytes(outPath);
    result.errors = testing_support::readBytes(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

DumpParts splitDump(const std::string& dump, const std::string& option)
{
    DumpParts parts;
    for (const auto& line : lines(dump)) {
        // The blank after the name keeps longer names apart: asking for "ExitNodes" does not catch
        // a line "ExitNodesX 1". The equality test catches a name listed without a value. Case
        // must match.
        if (line.starts_with(option + " ") || line == option)
            parts.option += (parts.option.empty() ? "" : "\n") + line;
        else
            parts.others.push_back(line);
    }
    return parts;
}

} // namespace interop
