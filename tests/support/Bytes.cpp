/*
 * Moves whole files between disk and strings for the tests and turns bytes into forms that are
 * easy to compare. Files are opened in binary mode, so Windows does not translate line endings,
 * and failures are thrown with the path in the message.
 */
#include "support/Bytes.h"

#include "platform/Platform.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + platform::utf8FromPath(path));
    // Copied in blocks, not character by character: some files are 100 MB.
    std::ostringstream bytes;
    // An empty file sets failbit on bytes here, but the result is still an empty string.
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + platform::utf8FromPath(path));
}

std::string fixture(std::string_view relativePath)
{
    return readBytes(std::filesystem::path(QUELLMARK_TEST_DATA) / relativePath);
}

std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, so that bytes from 0x80 up don't give a negative index. The bytes 0A FF become "0A
    // FF".
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::vector<std::string> strings(const std::vector<std::string_view>& views)
{
    return {views.begin(), views.end()};
}

} // namespace testing_support
