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

// User text (a path, a line of a file) set inside a message, isolated from
// the text around it: bidirectional controls in it cannot reorder the rest.
inline std::string isolated(std::string_view userText)
{
    return "\u2068" + std::string(userText) + "\u2069";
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
