/*
 * Scans one folder for names shaped like partial save files and deletes those judged abandoned,
 * returning how many it removed. Each candidate is probed with a non-blocking lock to classify it
 * as held, free or unknown. The file's age is then weighed against that class's grace period.
 * Finally the name is checked again, just before unlinking, to make sure it still refers to the
 * same file.
 */
#include "velmora/shell/partial_sweep.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "velmora/shell/page_save.hpp"

namespace velmora::shell {
namespace {

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryPtr = std::unique_ptr<DIR, CloseDirectory>;

// Owns one descriptor and closes it only if non-negative. Copying is deleted so the descriptor is
// closed exactly once.
struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int opened) : fd(opened) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

bool isSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whole seconds since the last modification. A modification time in the future gives a negative
// value, which never exceeds a grace period.
std::chrono::seconds sinceChanged(const struct stat& file, const timespec& now) {
    return std::chrono::seconds(now.tv_sec - file.st_mtim.tv_sec);
}

// The lock is tried on the file found under the name, and stays taken while it is removed.
bool removeIfLeftover(int folder, const char* name, const timespec& now) {
    // Not following symlinks means only a regular file under the name itself is considered.
    struct stat found {};
    if (::fstatat(folder, name, &found, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(found.st_mode))
        return false;
    FileDescriptor file(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    PartialHold hold = PartialHold::unknown;
    if (file.fd >= 0) {
        struct stat opened {};
        // The opened file must be the one just examined, or the name was replaced in between.
        if (::fstat(file.fd, &opened) != 0 || !isSameFile(opened, found)) return false;
        // A lock taken here stays held until the descriptor closes after the unlink. EWOULDBLOCK
        // means a save holds it, and any other failure, or a failed open, leaves the state
        // unknown.
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0)
            hold = PartialHold::free;
        else if (errno == EWOULDBLOCK)
            hold = PartialHold::held;
    }
    if (!isLeftoverPartial(hold, sinceChanged(found, now))) return false;
    // A save that has just landed its file, or an engine that has just put its own under the
    // name, leaves another file there than the one judged.
    struct stat still {};
    if (::fstatat(folder, name, &still, AT_SYMLINK_NOFOLLOW) != 0 || !isSameFile(still, found))
        return false;
    return ::unlinkat(folder, name, 0) == 0;
}

}  // namespace

// A held file is always kept. Free and unknown files each need their own grace period to have
// passed.
bool isLeftoverPartial(PartialHold hold, std::chrono::seconds sinceChanged) {
    switch (hold) {
        case PartialHold::held:
            return false;
        case PartialHold::free:
            return sinceChanged > kFreePartialGrace;
        case PartialHold::unknown:
            return sinceChanged > kUnknownPartialGrace;
    }
    return false;
}

std::size_t sweepPartialFiles(const std::string& folder) {
    DirectoryPtr directory(::opendir(folder.c_str()));
    if (!directory) return 0;
    timespec now{};
    // Wall-clock time, to match the st_mtim it is compared with.
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!isPartialFileName(entry->d_name)) continue;
        if (removeIfLeftover(::dirfd(directory.get()), entry->d_name, now)) ++removed;
    }
    return removed;
}

}  // namespace velmora::shell
