// The one way the core reports a failure: a Result<T> holds either the value
// of a step that succeeded or the SystemError of one that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Which of a run's files a failure concerns. A file is told its role when it
// is opened, and every failure of a step on it carries that role; a step on
// no file of a run (a random source, say) carries none.
enum class FileRole : std::uint8_t { none, plain, crypted, key, parameter };

// Why a step failed: the system's error number (an errno value), 0 when the
// system gave none (a kind of file refused, say), and the file it concerns.
struct SystemError {
    int number = 0;
    FileRole file = FileRole::none;

    friend bool operator==(const SystemError&, const SystemError&) = default;
};

// The value of a step that succeeded, or why it failed. Read the value only
// after asking: *, -> and value() on a failure, or error() on a success, are
// faults of the caller.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(SystemError error) : state_(std::in_place_index<1>, error) {}
    // The value made in place, for a type that cannot be moved.
    template <class... Args>
    explicit Result(std::in_place_t, Args&&... args) : state_(std::in_place_index<0>, std::forward<Args>(args)...)
    {
    }

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() { return *std::get_if<0>(&state_); }
    const T& value() const { return *std::get_if<0>(&state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const SystemError& error() const { return *std::get_if<1>(&state_); }

private:
    std::variant<T, SystemError> state_;
};

// A Result equals a value when it holds that value, and a SystemError when
// it failed with that error.
template <class T, class U>
    requires(!std::is_same_v<U, SystemError> && requires(const T& held, const U& other) { held == other; })
bool operator==(const Result<T>& result, const U& value)
{
    return result.has_value() && *result == value;
}

template <class T>
bool operator==(const Result<T>& result, const SystemError& error)
{
    return !result.has_value() && result.error() == error;
}

// A step with no value: success, or why it failed.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(SystemError error) : error_(error) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }
    const SystemError& error() const { return *error_; }

private:
    std::optional<SystemError> error_;
};

inline bool operator==(const Result<void>& result, const SystemError& error)
{
    return !result.has_value() && result.error() == error;
}
