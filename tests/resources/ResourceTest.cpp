// This program links the resources of quellmark.exe; it reads them back from
// its own file, as Windows and Explorer read the program's.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace {

// Asks for the path of the running executable, since a null module means the program itself. If
// the call fails, the length it returns is 0 and the path comes back empty.
std::wstring ownPath()
{
    // The buffer starts at the longest path Windows supports, so no retry with a bigger one is
    // needed. The call returns the length without the terminator, and resizing to it cuts off the
    // unused zeros.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// The version block of this program's file.
std::vector<char> versionInfo()
{
    const std::wstring path = ownPath();
    DWORD unused = 0;
    std::vector<char> info(::GetFileVersionInfoSizeW(path.c_str(), &unused));
    // The size is 0 when the file has no version resource. Clearing after a failed read makes an
    // empty vector stand for both failures, which the caller checks before any lookup.
    if (info.empty() || !::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()))
        info.clear();
    return info;
}

// Looks up one named string in the block from versionInfo(). The language and code page part of
// the key is fixed, so a string stored only under another one counts as missing.
std::wstring versionString(const std::vector<char>& info, const std::wstring& name)
{
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    // VerQueryValueW points into info, so the text is copied out. Its length counts the
    // terminating zero, which the loop strips; otherwise the comparison with a plain literal would
    // fail.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Gives a view straight into the loaded module's resource data, so nothing is copied or freed and
// the view stays valid while the program runs. An absent resource gives an empty view.
std::string_view resourceBytes(const wchar_t* type, int id)
{
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (!found)
        return {};
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(nullptr, found)};
}

TEST(VersionResource, NamesTheProgramAndItsVersion)
{
    const auto info = versionInfo();
    ASSERT_FALSE(info.empty()) << "no version resource";
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"FileDescription", L"Quellmark"},
        {L"ProductName", L"Quellmark"},
        {L"FileVersion", L"0.0.1.0"},
        {L"ProductVersion", L"0.0.1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionString(info, c.name), c.value) << c.name;

    // The numbers Explorer shows and installers compare.
    void* value = nullptr;
    UINT length = 0;
    // The root block holds the binary version numbers, separate from the strings above, so the two
    // can disagree. Both asserts must pass before value is dereferenced.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(0, 0));
    EXPECT_EQ(fixed.dwFileVersionLS, MAKELONG(0, 1));
    EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(0, 0));
    EXPECT_EQ(fixed.dwProductVersionLS, MAKELONG(0, 1));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(Manifest, IsTheOneWindowsReadsAtStartAndSaysWhatTheProgramNeeds)
{
    // Resource 1 is the manifest the loader applies to a program.
    const std::string_view manifest = resourceBytes(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty()) << "no manifest with id 1";
    // Each fragment is searched for as exact text, so a different attribute order, quoting or
    // spacing in the manifest fails the test even if the XML means the same.
    const char* const required[] = {
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
        R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)", // Vista
        R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)", // 7
        R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)", // 8
        R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)", // 8.1
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)", // 10
    };
    for (const std::string_view fragment : required)
        EXPECT_NE(manifest.find(fragment), std::string_view::npos) << fragment;
}

TEST(Icon, HoldsEverySizeTheShellAsksFor)
{
    // An icon group: a 6-byte header, then 14 bytes per image, the first
    // of which is its width (0 for 256).
    const std::string_view group = resourceBytes(RT_GROUP_ICON, 1);
    ASSERT_GE(group.size(), 6u) << "no icon with id 1";
    // This is the low byte of the two-byte image count. The exact size check below confirms it:
    // four images need 6 + 14 * 4 = 62 bytes.
    const std::size_t count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::set<int> widths;
    for (std::size_t i = 0; i < count; ++i) {
        // The cast keeps widths from 128 up from turning negative where char is signed. For i = 1
        // the byte read is at offset 20.
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        widths.insert(width == 0 ? 256 : width);
    }
    // The set merges images of one width, such as several colour depths, and the equality also
    // rejects an extra width.
    EXPECT_EQ(widths, (std::set<int> {16, 32, 48, 256}));

    // Loading the icon goes beyond the directory entries read above and has Windows build it from
    // the image data. It is loaded without LR_SHARED, so it has to be destroyed here.
    HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0);
    EXPECT_NE(icon, nullptr);
    if (icon)
        ::DestroyIcon(static_cast<HICON>(icon));
}

} // namespace
