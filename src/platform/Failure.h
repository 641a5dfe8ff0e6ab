#pragma once

#include <string>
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
