#include "velmora/shell/page_save.hpp"

#include <fcntl.h>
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
