#include "platform/SystemMessage.h"

#include "platform/Platform.h"

#include "platform/WindowsApi.h"

namespace platform {

std::string systemMessage(unsigned long error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0)
        return "system error " + std::to_string(error);
    std::wstring_view text(buffer, length);
    // Messages end with a line break, which would end up inside a message box line.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    std::string message = utf8FromPath(std::filesystem::path(text));
    ::LocalFree(buffer);
    return message;
}

} // namespace platform
