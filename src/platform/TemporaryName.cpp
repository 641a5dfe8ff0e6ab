/*
 * Makes and recognises names of the form target, fixed infix, six random letters or digits, fixed
 * suffix. Both functions build on the same constants, so a change to one of them also means that
 * files left under the old form are no longer recognised.
 */
#include "platform/TemporaryName.h"

#include <atomic>
#include <chrono>
#include <random>
#include <string_view>
#include <type_traits>

namespace platform {

namespace fs = std::filesystem;

namespace {

using Char = fs::path::value_type;
using Text = fs::path::string_type;

constexpr std::string_view kInfix = ".quellmark-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;

Text widen(std::string_view ascii)
{
    return Text(ascii.begin(), ascii.end());
}

// Names need only differ, not be secret: a collision is retried by the caller.
std::uint64_t nextRandom()
{
    // Seeded once, even when several threads come here first. Each call then takes its own counter
    // value, so two threads never mix the same one.
    static std::atomic<std::uint64_t> counter = [] {
        std::random_device device;
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (std::uint64_t(device()) << 32) ^ device() ^ now;
    }();
    std::uint64_t x = counter.fetch_add(0x9E3779B97F4A7C15ull);
    // splitmix64: consecutive counters give unrelated names.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

fs::path temporaryNameFor(const fs::path& targetName)
{
    Text name = targetName.native() + widen(kInfix);
    std::uint64_t random = nextRandom();
    // Takes base-62 digits from the low end: 63 gives B (63 % 62 = 1), B again (63 / 62 = 1), then
    // A four times.
    for (std::size_t i = 0; i < kRandomLength; ++i, random /= kAlphabet.size())
        name += static_cast<Char>(kAlphabet[random % kAlphabet.size()]);
    return name + widen(kSuffix);
}

bool isTemporaryNameOf(const fs::path& name, const fs::path& targetName)
{
    const Text& text = name.native();
    const Text prefix = targetName.native() + widen(kInfix);
    // For "torrc" the length must be 5 + 11 + 6 + 4 = 26. Checking it first keeps the positions
    // used below within the text.
    if (text.size() != prefix.size() + kRandomLength + kSuffix.size())
        return false;
    if (text.compare(0, prefix.size(), prefix) != 0 || text.compare(text.size() - kSuffix.size(), kSuffix.size(), widen(kSuffix)) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kRandomLength; ++i) {
        const Char c = text[i];
        // The range is checked before narrowing: a wide character such as 0x0141 would otherwise
        // be cut to 0x41 and pass as A.
        if (static_cast<std::make_unsigned_t<Char>>(c) > 127 || kAlphabet.find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace platform
