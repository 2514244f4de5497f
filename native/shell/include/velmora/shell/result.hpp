// Errors as values at the shell's boundaries.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmora::shell {

struct Error {
    std::string message;
};

struct Unit {};

// Holds either a T at index 0 or an Error at index 1. Calling value() on an error, or error() on a
// value, throws std::bad_variant_access, so test ok() first.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    T& operator*() & { return value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

using Status = Result<Unit>;

// The empty Unit converts through the T constructor, so success() is a Status whose ok() is true.
inline Status success() { return Unit{}; }

}  // namespace velmora::shell
