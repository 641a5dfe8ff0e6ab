#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// A failed operation, described for a person: what went wrong and the
// operating system's own reason. Shown after a fixed prefix by the window.
struct Failure {
    std::string text;
    // The file, or a folder on its path, is not there: for a caller to
    // whom a missing file is no error.
    bool notFound = false;
};

// User text (a path, a line of a file) as it may be shown: line breaks,
// other control characters and the bidirectional controls are written out
// as "\n" or "\u202E", so that a name can neither add lines to a message nor
// hide or reorder what it holds. Bytes that are not UTF-8 stay as they are.
inline std::string visible(std::string_view userText)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto escape = [](unsigned code) {
        std::string text = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            text += kHex[(code >> shift) & 0xF];
        return text;
    };
    std::string shown;
    shown.reserve(userText.size());
    for (std::size_t i = 0; i < userText.size(); ++i) {
        const auto byte = static_cast<unsigned char>(userText[i]);
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            shown += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            shown += escape(byte);
            continue;
        }
        const auto next = [&](std::size_t at) {
            return i + at < userText.size() ? static_cast<unsigned char>(userText[i + at]) : 0u;
        };
        // U+0080 to U+009F: C2 80 to C2 9F.
        if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            shown += escape(next(1));
            ++i;
            continue;
        }
        // U+061C, U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069.
        unsigned code = 0;
        if (byte == 0xD8 && next(1) == 0x9C)
            code = 0x061C;
        else if (byte == 0xE2 && next(1) == 0x80
            && ((next(2) >= 0x8E && next(2) <= 0x8F) || (next(2) >= 0xA8 && next(2) <= 0xAE)))
            code = 0x2000 + (next(2) - 0x80);
        else if (byte == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9)
            code = 0x2040 + (next(2) - 0x80);
        if (code != 0) {
            shown += escape(code);
            i += code == 0x061C ? 1 : 2;
            continue;
        }
        shown += static_cast<char>(byte);
    }
    return shown;
}

// User text set inside a message, made visible and isolated from the text
// around it: nothing in it can reorder the rest.
inline std::string isolated(std::string_view userText)
{
    return "\u2068" + visible(userText) + "\u2069";
}

// What the readers of text files (torrc, Quellmark.ini) say of one that is not.
inline Failure notText(const std::string& detail)
{
    return Failure{"the file is not a text file: " + detail};
}

inline Failure nulInText(std::size_t at)
{
    return notText("it holds a NUL character at byte " + std::to_string(at));
}

// An exception met where failures become values: running out of memory is
// the one a large file can cause.
inline Failure failureFrom(const std::exception& exception)
{
    if (dynamic_cast<const std::bad_alloc*>(&exception))
        return Failure{"there is not enough memory for it"};
    return Failure{exception.what()};
}

// The value of an operation that may fail.
template <typename T>
class Expected {
public:
    Expected(T value) : m_state(std::move(value)) {}
    Expected(Failure failure) : m_state(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    const Failure& failure() const { return std::get<Failure>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

} // namespace platform
