// A value or the reason it could not be built. Building the permission tables is all-or-nothing:
// a bad name in the data must stop start-up, not quietly shrink what the page may do.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velmora::permissions {

enum class BuildErrorKind {
    invalidCommandName,  // not lower-case letters and underscores
    duplicateCommand,    // a manifest lists a command twice
    duplicateManifest,   // two manifests under one plugin name
    unknownManifest,     // a qualified member names no manifest in the table
    unknownSet,          // a qualified member names nothing in its manifest
    unknownPermission,   // a plain member names nothing in its own manifest
    cycle,               // a set reaches itself through its members
    invalidPattern,      // a glob pattern that does not compile
};

struct BuildError {
    BuildErrorKind kind;
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}           // NOLINT: implicit on purpose
    Result(BuildError error) : state_(std::move(error)) {}  // NOLINT: implicit on purpose

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return std::get<T>(state_);
    }
    T& value() & {
        assert(ok());
        return std::get<T>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<T>(std::move(state_));
    }
    const BuildError& error() const {
        assert(!ok());
        return std::get<BuildError>(state_);
    }

private:
    std::variant<T, BuildError> state_;
};

}  // namespace velmora::permissions
