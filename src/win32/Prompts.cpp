/*
 * Backs the window's two prompts with the system's own dialogs: a warning box and an open dialog
 * for one existing file. Prompts::system() hands out the two local functions as callables. Texts
 * go in as UTF-8 and are widened for the system, and the chosen path comes back as UTF-8.
 */
#include "win32/Prompts.h"

#include "win32/SystemFunctions.h"
#include "win32/WideText.h"

#include "window/Layout.h"

#include <commdlg.h>

namespace win32 {
namespace {

void showWarning(HWND owner, const std::string& text)
{
    ::MessageBoxW(owner, wide(text).c_str(), wide(window::kCaption).c_str(), MB_OK | MB_ICONWARNING);
}

std::string chooseExistingFile(HWND owner, const window::FileRequest& request)
{
    const std::wstring name = wide(request.fileName);
    // One filter whose description and pattern are both the file name.
    std::wstring filter = name + L'\0' + name + L'\0';
    const std::wstring folder = wide(request.folder);
    const std::wstring title = wide(request.title);
    // The dialog reads this buffer as the name to offer first and then writes the chosen path into
    // it, so it starts zero-filled and has room for a very long path.
    std::wstring chosen(32768, L'\0');

    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    // c_str() supplies the second of the two nulls that must end the filter list.
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    // The program's working folder stays where it was.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST
        | OFN_NOCHANGEDIR;
    // A dialog that can't be loaded or fails looks like a cancelled one to the caller.
    const DialogFunctions* dialogs = dialogFunctions();
    if (!dialogs || !dialogs->getOpenFileName(&dialog))
        return {};
    chosen.resize(chosen.find(L'\0'));
    return utf8(chosen);
}

} // namespace

Prompts Prompts::system()
{
    return {showWarning, chooseExistingFile};
}

} // namespace win32
