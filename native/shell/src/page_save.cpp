#include "velmora/shell/page_save.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/download_name.hpp"

namespace velmora::shell {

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

std::variant<std::string, SaveFailure> reserveDownloadFile(const std::string& folder,
                                                           std::string_view suggested) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return saveFailureFromErrno(made.value());
    int failure = 0;
    auto chosen = firstFreeName(sanitizeDownloadName(suggested), [&](const std::string& name) {
        if (failure) return false;
        std::string path = folder + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        if (errno != EEXIST) failure = errno;
        return failure == 0;
    });
    if (failure) return saveFailureFromErrno(failure);
    if (!chosen) return SaveFailure::nameRefused;
    return folder + "/" + *chosen;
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
