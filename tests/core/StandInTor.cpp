// Stands in for Tor Browser's tor.exe: prints the dump held in "tor.dump"
// beside itself for --dump-config and a valid verdict otherwise, and leaves
// "report-<pid>" there (variable names in upper case) saying what it was started with.
// Given a folder in "swap.folder" beside it, it is also the other program
// that tries to put another folder in that one's place while Start holds
// torrc: it says in "swap.done" whether the system let it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring folderOfSelf()
{
    wchar_t self[MAX_PATH] = {};
    const std::wstring path(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::string narrow(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

std::string environmentNames()
{
    std::string names = ";";
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring variable(entry);
        if (variable.starts_with(L'='))
            continue; // the system's per-drive folders
        for (const char c : narrow(variable.substr(0, variable.find(L'='))))
            names += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        names += ";";
    }
    ::FreeEnvironmentStringsW(block);
    return names;
}

std::string bytesOf(const std::wstring& file)
{
    std::string bytes;
    if (FILE* in = _wfopen(file.c_str(), L"rb")) {
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, count);
        std::fclose(in);
    }
    return bytes;
}

// A path written in UTF-8.
std::wstring pathIn(const std::wstring& file)
{
    const std::string bytes = bytesOf(file);
    std::wstring text(bytes.size(), L'\0');
    text.resize(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
        static_cast<int>(text.size())));
    return text;
}

void writeFile(const std::wstring& file, const std::string& bytes)
{
    if (FILE* out = _wfopen(file.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// Renames the folder aside and puts a new one with its own torrc under the
// old name, once.
void trySwap(const std::wstring& folder)
{
    const std::wstring target = pathIn(folder + L"swap.folder");
    if (target.empty() || ::GetFileAttributesW((folder + L"swap.done").c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    const std::wstring torrc = pathIn(folder + L"swap.torrc");
    if (!::MoveFileExW(target.c_str(), (target + L".moved").c_str(), 0)) {
        writeFile(folder + L"swap.done", "refused " + std::to_string(::GetLastError()));
        return;
    }
    ::CreateDirectoryW(target.c_str(), nullptr);
    if (!torrc.empty()) {
        ::CreateDirectoryW(torrc.substr(0, torrc.find_last_of(L'\\')).c_str(), nullptr);
        writeFile(torrc, "another file\n");
    }
    writeFile(folder + L"swap.done", "moved");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring folder = folderOfSelf();
    bool dump = false;
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        dump = dump || std::wstring(argv[i]) == L"--dump-config";
        arguments += "[" + narrow(argv[i]) + "]";
    }
    wchar_t current[MAX_PATH] = {};
    const std::wstring working(current, ::GetCurrentDirectoryW(MAX_PATH, current));
    // NUL is a character device.
    const bool inputIsDevice = ::GetFileType(::GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR;
    const std::string report = "console " + std::to_string(::GetConsoleWindow() != nullptr) + "\ninput "
        + (inputIsDevice ? "device" : "other") + "\nfolder " + narrow(working) + "\nenvironment " + environmentNames()
        + "\narguments " + arguments + "\n";
    writeFile(folder + L"report-" + std::to_wstring(::GetCurrentProcessId()), report);
    trySwap(folder);
    if (!dump) {
        std::printf("Configuration was valid\n");
        return 0;
    }
    const std::string dumped = bytesOf(folder + L"tor.dump");
    std::fwrite(dumped.data(), 1, dumped.size(), stdout);
    return 0;
}
