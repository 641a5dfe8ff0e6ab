#include "platform/Launch.h"

#include "platform/BrowserFile.h"
#include "platform/Platform.h"
#include "platform/SystemMessage.h"

#include "platform/WindowsApi.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const fs::path& path, DWORD error)
{
    return Failure{isolated(utf8FromPath(path)) + ": " + systemMessage(error)};
}

bool isExe(std::wstring_view name)
{
    if (name.size() < 4)
        return false;
    const auto ending = name.substr(name.size() - 4);
    return ending[0] == L'.' && (ending[1] | 0x20) == L'e' && (ending[2] | 0x20) == L'x' && (ending[3] | 0x20) == L'e';
}

// The folder the program is in, as text: "C:\" for a program at a root.
std::wstring folderOf(const std::wstring& name)
{
    const auto separator = name.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    std::wstring folder = name.substr(0, separator);
    if (folder.ends_with(L':'))
        folder += L'\\';
    return folder;
}

} // namespace

namespace launch {

Expected<Found> examine(const fs::path& path)
{
    const std::wstring& name = path.native();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return systemFailure(path, ::GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Found::Folder;
    // A document, a link (.lnk, .url) or a script would be opened by the
    // program the system associates with it: the system's own browser,
    // outside Tor, or cmd.exe.
    return isExe(name) ? Found::Program : Found::NotProgram;
}

} // namespace launch

std::string launchFailurePrefix(const fs::path&)
{
    return "Failed to execute " + std::string(launch::kPick) + ": ";
}

std::optional<Failure> openWithShell(const fs::path& path, NativeWindow)
{
    if (auto failure = unfitBrowser(path))
        return failure;
    const std::wstring& name = path.native();
    // The program alone, quoted, as its first argument; no name holds a quote.
    std::wstring commandLine = L"\"" + name + L"\"";
    const std::wstring folder = folderOf(name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(name.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return systemFailure(path, ::GetLastError());
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return std::nullopt;
}

} // namespace platform
