/*
 * Starts a program with CreateProcessW, gathers its output from two pipes and returns it with the
 * exit code. runProgram builds a quoted command line, a small environment and a list of the three
 * handles the child may inherit, and closes its own copies of those handles once the child runs.
 * One loop then polls both pipes and the process until the pipes have ended and the program has
 * exited, or the output limit or deadline is passed. In those last two cases the program is
 * terminated before the failure is returned.
 */
#include "platform/RunProgram.h"

#include "platform/FilePrimitives.h"
#include "platform/SystemMessage.h"
#include "platform/WideText.h"

#include "platform/WindowsApi.h"

#include <string>
#include <vector>

namespace platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The error code is passed in as a value, since the calls that build the text could change what
// GetLastError returns.
Failure systemFailure(const fs::path& program, const char* what, DWORD error)
{
    return Failure{isolated(utf8FromPath(program)) + ": " + what + ": " + systemMessage(error)};
}

// One argument as CommandLineToArgvW and the C runtime read it back:
// quoted, a quote escaped, backslashes doubled only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    line += L" \"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows their meaning. One backslash
        // before a quote becomes 2 * 1 + 1 = 3 and then the quote; in C:\dir the backslash stays
        // single.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A pipe whose write end the program inherits.
bool makePipe(files::File& read, files::File& write)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return false;
    read = files::fileOf(readEnd);
    write = files::fileOf(writeEnd);
    // CreatePipe made both ends inheritable. The read end is taken back, as it is for this process
    // alone.
    return ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
}

// False once the pipe has ended.
bool readAvailable(HANDLE pipe, std::string& into)
{
    DWORD available = 0;
    // Peeking first keeps the read from blocking: the read asks for no more than what is already
    // there. The peek fails once the write ends are closed and the pipe is empty, which is how the
    // end is noticed.
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
        return false;
    if (available == 0)
        return true;
    const std::size_t old = into.size();
    into.resize(old + available);
    DWORD count = 0;
    if (!::ReadFile(pipe, into.data() + old, available, &count, nullptr))
        return false;
    into.resize(old + count);
    return true;
}

// The block is a run of NAME=value strings, each ended by a null, with one more null after the
// last. The child gets SystemRoot and no other variable of ours.
std::wstring environmentBlock()
{
    std::wstring block;
    wchar_t root[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    // A length of MAX_PATH or more means the value did not fit and the buffer does not hold it;
    // the variable is then left out.
    if (length > 0 && length < MAX_PATH)
        block += L"SystemRoot=" + std::wstring(root, length) + L'\0';
    block += L'\0';
    return block;
}

} // namespace

Expected<ProgramOutput> runProgram(const ProgramRun& run)
{
    auto program = trustedProgram(run.program);
    if (!program)
        return program.failure();
    const std::wstring programName = files::systemName(program.value());
    // The program's path needs quotes for its spaces but no escaping, since a Windows file name
    // cannot contain a quote.
    std::wstring line = L"\"" + program.value().wstring() + L"\"";
    for (const auto& argument : run.arguments)
        appendQuoted(line, wide(argument));

    files::File outputRead, outputWrite, errorsRead, errorsWrite;
    if (!makePipe(outputRead, outputWrite) || !makePipe(errorsRead, errorsWrite))
        return systemFailure(run.program, "cannot make a pipe", ::GetLastError());
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    files::File input = files::fileOf(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input.valid())
        return systemFailure(run.program, "cannot open NUL", ::GetLastError());

    // Only these three handles are inherited, whatever else is inheritable.
    HANDLE inherited[] = {files::handleOf(input), files::handleOf(outputWrite), files::handleOf(errorsWrite)};
    // The first call is expected to fail: it is made to learn how many bytes the list needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBytes(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return systemFailure(run.program, "cannot start it", ::GetLastError());
    // Deletes the list on every return. It is declared after the bytes and the handle array it
    // refers to, so it goes before them; the list keeps a pointer to the array, not a copy.
    struct AttributeList {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeList() { ::DeleteProcThreadAttributeList(list); }
    } const attributeGuard{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
            nullptr, nullptr))
        return systemFailure(run.program, "cannot start it", ::GetLastError());

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure, and goes with EXTENDED_STARTUPINFO_PRESENT
    // below; together they make the system read the attribute list.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = files::handleOf(input);
    startup.StartupInfo.hStdOutput = files::handleOf(outputWrite);
    startup.StartupInfo.hStdError = files::handleOf(errorsWrite);
    startup.lpAttributeList = attributes;
    std::wstring environment = environmentBlock();
    const std::wstring folder = run.workingFolder.empty() ? std::wstring() : files::systemName(run.workingFolder);
    PROCESS_INFORMATION process{};
    // Handle inheritance must be on for the handle list to work. The command line is passed as
    // writable memory because CreateProcessW may change it.
    if (!::CreateProcessW(programName.c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
            folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process))
        return systemFailure(run.program, "cannot start it", ::GetLastError());
    const files::File processHandle = files::fileOf(process.hProcess);
    const files::File thread = files::fileOf(process.hThread);
    // The child has its own copies now. If the write ends stayed open here, the pipes would never
    // be seen to end.
    outputWrite.reset();
    errorsWrite.reset();
    input.reset();

    // Termination is only requested by the first call, so the second waits until the process is
    // really gone.
    const auto end = [&](Failure failure) {
        ::TerminateProcess(files::handleOf(processHandle), 1);
        ::WaitForSingleObject(files::handleOf(processHandle), INFINITE);
        return failure;
    };
    ProgramOutput result;
    const auto deadline = Clock::now() + run.timeLimit;
    bool outputOpen = true;
    bool errorsOpen = true;
    for (;;) {
        outputOpen = outputOpen && readAvailable(files::handleOf(outputRead), result.output);
        errorsOpen = errorsOpen && readAvailable(files::handleOf(errorsRead), result.errors);
        if (result.output.size() + result.errors.size() > run.outputLimit)
            return end(Failure{isolated(utf8FromPath(run.program)) + ": printed more than "
                + std::to_string(run.outputLimit >> 20) + " MiB; it was ended"});
        // The exit is looked at only after both pipes have ended, so output written just before it
        // is not lost. It is checked before the deadline, so a program found finished in the last
        // round still succeeds.
        if (!outputOpen && !errorsOpen && ::WaitForSingleObject(files::handleOf(processHandle), 0) == WAIT_OBJECT_0)
            break;
        if (Clock::now() >= deadline) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run.timeLimit).count();
            return end(Failure{isolated(utf8FromPath(run.program)) + ": did not answer within "
                + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") + "; it was ended"});
        }
        // Anonymous pipes cannot be waited on: a short pause between looks.
        ::WaitForSingleObject(files::handleOf(processHandle), 2);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(files::handleOf(processHandle), &code);
    result.exitCode = static_cast<int>(code);
    return result;
}

} // namespace platform
