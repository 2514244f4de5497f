#include "velmora/shell/page_save.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/download_name.hpp"

namespace velmora::shell {
namespace {

// A partial file's name: a dot, the save's name cut to kPartialStemMax bytes, kPartialMark, and
// the random tail mkostemp(3) makes of the six X's, letters and digits only. The cut leaves room
// for the rest within the 255 bytes of a name.
constexpr std::size_t kPartialStemMax = 200;
constexpr std::string_view kPartialMark = ".partial-";
constexpr std::string_view kPartialTail = "XXXXXX";

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// On a file system without locks the save goes on without one: a sweep that cannot lock the
// file either spares it for a day.
std::shared_ptr<const FileHold> holdFile(int fd) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    return std::make_shared<const FileHold>(fd);
}

bool isSameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// 0, or the errno of the failure; EEXIST when `to` is taken. The move is one step wherever
// the file system allows it, so that no other program's file made under `to` meanwhile is lost.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return errno;
    // Nor links (FAT): only a file made in the instant between the look and the move is at risk.
    if (::access(to.c_str(), F_OK) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

FileHold::FileHold(int fd) : fd_(fd) {}

FileHold::~FileHold() { ::close(fd_); }

bool FileHold::holdsFileOf(int fd) const { return isSameFile(fd_, fd); }

bool isPartialFileName(std::string_view name) {
    const std::size_t fixed = 1 + kPartialMark.size() + kPartialTail.size();
    if (name.size() <= fixed || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - kPartialTail.size());
    if (!std::all_of(tail.begin(), tail.end(), isAsciiLetterOrDigit)) return false;
    if (!name.substr(0, name.size() - tail.size()).ends_with(kPartialMark)) return false;
    // The save's name as it was sanitized and cut between characters; the character put after
    // it keeps the dot or blank a cut may leave at its end from being dropped again.
    const std::string_view stem = name.substr(1, name.size() - fixed);
    const std::string closed = std::string(stem) + "_";
    return stem.size() <= kPartialStemMax && sanitizeDownloadName(closed) == closed;
}

std::string_view saveFailureReason(SaveFailure failure) {
    switch (failure) {
        case SaveFailure::readOnlyFolder:
            return "the download folder is read-only";
        case SaveFailure::diskFull:
            return "no room left on the disk";
        case SaveFailure::nameRefused:
            return "the folder refused the name";
        case SaveFailure::cancelled:
            return "cancelled";
        case SaveFailure::unreadable:
            return "the file's data could not be read";
        case SaveFailure::failed:
            return "the file could not be written";
    }
    return "the file could not be written";
}

bool lacksRoomFor(std::uint64_t available, std::uint64_t wanted) {
    return available == 0 || (wanted > 0 && available < wanted);
}

SaveFailure saveFailureFromErrno(int error) {
    switch (error) {
        case EROFS:
        case EACCES:
        case EPERM:
            return SaveFailure::readOnlyFolder;
        case ENOSPC:
        case EDQUOT:
            return SaveFailure::diskFull;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
        case EEXIST:
            return SaveFailure::nameRefused;
        default:
            return SaveFailure::failed;
    }
}

std::optional<unsigned> saveRetryDelayMs(DownloadFault fault, unsigned attempt) {
    if (fault != DownloadFault::blobMissing || attempt + 1 >= kBlobAttempts) return std::nullopt;
    // Doubling from 50 ms: the seven retries wait about six seconds in all.
    return 25u << (attempt + 1);
}

FolderState folderStateOf(const std::string& folder, std::uint64_t wanted) {
    FolderState state;
    state.wanted = wanted;
    if (::access(folder.c_str(), W_OK) != 0) state.writeError = errno;
    struct statvfs room {};
    if (::statvfs(folder.c_str(), &room) == 0)
        state.available = std::uint64_t{room.f_bavail} * room.f_frsize;
    return state;
}

SaveFailure saveFailureOf(DownloadFault fault, const FolderState& folder) {
    if (fault == DownloadFault::cancelledByUser) return SaveFailure::cancelled;
    if (fault == DownloadFault::network) return SaveFailure::unreadable;
    if (folder.writeError != 0) return saveFailureFromErrno(folder.writeError);
    if (folder.available && lacksRoomFor(*folder.available, folder.wanted))
        return SaveFailure::diskFull;
    return SaveFailure::failed;
}

std::variant<PartialSave, SaveFailure> reservePartialFile(const std::string& folder,
                                                          std::string_view suggested) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return saveFailureFromErrno(made.value());
    PartialSave save{folder, sanitizeDownloadName(suggested), {}, {}};
    // The leading dot hides it from the folder's usual listing, and the random tail keeps two
    // saves of one name, or a file the user named so, apart.
    std::string pattern = folder + "/." + std::string(cutAtCharacter(save.name, kPartialStemMax)) +
                          std::string(kPartialMark) + std::string(kPartialTail);
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return saveFailureFromErrno(errno);
    save.hold = holdFile(fd);
    save.path = std::move(pattern);
    return save;
}

void holdPartialFile(PartialSave& save) {
    int fd = ::open(save.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    // The file held already would refuse a second lock: the first one stays.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (save.hold && save.hold->holdsFileOf(fd))) {
        ::close(fd);
        return;
    }
    save.hold = holdFile(fd);
}

std::variant<std::string, SaveFailure> landPartialFile(const PartialSave& save) {
    int failure = 0;
    auto chosen = firstFreeName(save.name, [&](const std::string& name) {
        if (failure) return false;
        int error = moveWithoutReplacing(save.path, save.folder + "/" + name);
        if (error == EEXIST) return true;
        failure = error;
        return false;
    });
    if (failure || !chosen) {
        discardPartialFile(save);
        return failure ? saveFailureFromErrno(failure) : SaveFailure::nameRefused;
    }
    return save.folder + "/" + *chosen;
}

void discardPartialFile(const PartialSave& save) {
    if (!save.path.empty()) ::unlink(save.path.c_str());
}

std::string saveOutcomeJson(const SaveOutcome& outcome) {
    std::string json = "{\"url\":" + javascriptStringLiteral(outcome.url);
    if (outcome.ok)
        json += ",\"ok\":true,\"fileName\":" + javascriptStringLiteral(outcome.fileName);
    else
        json += ",\"ok\":false,\"reason\":" + javascriptStringLiteral(outcome.reason);
    return json + "}";
}

std::string saveOutcomeScript(const SaveOutcome& outcome) {
    return "window.dispatchEvent(new CustomEvent(" +
           javascriptStringLiteral(kDownloadOutcomeEvent) +
           ", { detail: " + saveOutcomeJson(outcome) + " }));";
}

}  // namespace velmora::shell
