// The hidden partial files a save leaves in the download folder when the program is killed while
// it writes: removed at start and before each save, unless a running save holds them. Plain C++
// over POSIX files; no GTK.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace velmora::shell {

/// What a sweep can tell of a partial file from its lock.
enum class PartialHold {
    held,     // a running save, of this instance or another, holds it
    free,     // the lock was there for the taking: no save holds it
    unknown,  // it could not be opened, or its file system has no locks
};

/// How long a free partial file is spared after its last change. A file is free for a moment
/// while a running save takes it: between its making and its lock, and once the engine has put
/// its own file under the name until the save takes the lock again.
inline constexpr std::chrono::minutes kFreePartialGrace{10};

/// How long a partial file whose lock cannot be read is spared after its last change.
inline constexpr std::chrono::hours kUnknownPartialGrace{24};

/// Whether a partial file found so, last changed `sinceChanged` ago (less than zero when its
/// time is ahead of the clock), is one no save will finish.
bool isLeftoverPartial(PartialHold hold, std::chrono::seconds sinceChanged);

/// Removes the leftover partial files of this program in `folder`: only regular files directly
/// in it under a partial file's exact name, never through a link. How many went; a folder that
/// cannot be read loses none.
std::size_t sweepPartialFiles(const std::string& folder);

}  // namespace velmora::shell
