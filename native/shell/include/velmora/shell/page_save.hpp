// A save the page asked for: a fresh file reserved in the download folder, and what the page
// is told when it has ended. Plain C++ over POSIX files; no GTK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::shell {

enum class SaveFailure { readOnlyFolder, diskFull, nameRefused, cancelled, unreadable, failed };

/// The short reason the page shows after "Could not save: ".
std::string_view saveFailureReason(SaveFailure failure);

/// What a failed file-system call's errno means for a save.
/// Whether a folder with `available` bytes free lacks the room for a file of `wanted` bytes
/// (0: not known). A failed download has removed its partial file, so the room it found
/// exhausted may be back by the time anyone looks.
bool lacksRoomFor(std::uint64_t available, std::uint64_t wanted);

SaveFailure saveFailureFromErrno(int error);

/// Creates the folder if need be and an empty file under the sanitized, numbered name, so that
/// nothing that exists is ever replaced: the file's whole path, or why there is none.
std::variant<std::string, SaveFailure> reserveDownloadFile(const std::string& folder,
                                                           std::string_view suggested);

struct SaveOutcome {
    std::string url;  // the address the page clicked, exactly
    bool ok = false;
    std::string fileName;  // on success: the name the file landed under
    std::string reason;    // on failure
};

/// The event's detail as JSON.
std::string saveOutcomeJson(const SaveOutcome& outcome);

/// The script that tells the page: the outcome event dispatched on its window.
std::string saveOutcomeScript(const SaveOutcome& outcome);

}  // namespace velmora::shell
