// A save the page asked for: a hidden partial file in the download folder that becomes the saved
// file only when it is whole, and what the page is told when it has ended. Plain C++ over POSIX
// files; no GTK.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::shell {

enum class SaveFailure { readOnlyFolder, diskFull, nameRefused, cancelled, unreadable, failed };

/// The short reason the page shows after "Could not save: ".
std::string_view saveFailureReason(SaveFailure failure);

/// Whether a folder with `available` bytes free lacks the room for a file of `wanted` bytes
/// (0: not known). A failed download has removed its partial file, so the room it found
/// exhausted may be back by the time anyone looks.
bool lacksRoomFor(std::uint64_t available, std::uint64_t wanted);

/// What a failed file-system call's errno means for a save.
SaveFailure saveFailureFromErrno(int error);

/// How a download ended without its file, in the terms a save cares about.
enum class DownloadFault { blobMissing, cancelledByUser, network, other };

/// An object URL reaches the network process from the web process, while the download is asked
/// for by this process: a large blob's registration can arrive after the download's request.
/// Such a miss is tried again, this many attempts in all, before it counts.
inline constexpr unsigned kBlobAttempts = 8;

/// How long to wait before trying again a save whose attempt `attempt` (0 for the first) ended
/// with `fault`, in milliseconds; nothing when the failure counts.
std::optional<unsigned> saveRetryDelayMs(DownloadFault fault, unsigned attempt);

/// What the download folder says about a failed download.
struct FolderState {
    int writeError = 0;                      // errno of the write check; 0 when it takes files
    std::optional<std::uint64_t> available;  // bytes free; nothing when they could not be read
    std::uint64_t wanted = 0;                // the file's size; 0 when not known
};

/// The folder as it stands now, for a file of `wanted` bytes.
FolderState folderStateOf(const std::string& folder, std::uint64_t wanted);

/// The failure the page hears: the download's own fault where it names one, else what the
/// folder shows. WebKit reports a full disk as a cancelled load with nothing of the cause, so
/// the room left is measured against the file's size.
SaveFailure saveFailureOf(DownloadFault fault, const FolderState& folder);

/// An open file under an exclusive flock(2), released when it is closed. A sweep of the download
/// folder tells a partial file that a running save writes by that lock. flock and not fcntl's
/// record locks: those belong to the whole process, so a sweep in the same process would take
/// them unhindered, and closing its own descriptor would drop the save's.
class FileHold {
public:
    explicit FileHold(int fd);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    /// Whether `fd` is open on the file held.
    bool holdsFileOf(int fd) const;

private:
    int fd_;
};

/// A save being written: a hidden file of its own in the download folder, which takes the
/// wanted name only once the write has finished, so that a file under that name is always whole.
struct PartialSave {
    std::string folder;
    std::string name;  // the sanitized name the file is to land under, before numbering
    std::string path;  // the partial file, ".<name>.partial-XXXXXX"
    // The lock on the file under `path` for as long as the save lives; copies share it.
    std::shared_ptr<const FileHold> hold{};
};

/// Whether `name` is one `reservePartialFile` gives a partial file: exactly that, no lookalike.
bool isPartialFileName(std::string_view name);

/// Creates the folder if need be and a fresh, empty, hidden partial file for the save named
/// `suggested`; or why there is none.
std::variant<PartialSave, SaveFailure> reservePartialFile(const std::string& folder,
                                                          std::string_view suggested);

/// Takes the save's lock again on the file now under its partial name. The engine does not write
/// into the reserved file: it removes it and makes its own under the name, unlocked.
void holdPartialFile(PartialSave& save);

/// Moves the finished partial file to its name, or to the first numbered one free, never
/// replacing a file that exists (even one made meanwhile by another program): the final path,
/// or why it could not land, in which case the partial file is gone too.
std::variant<std::string, SaveFailure> landPartialFile(const PartialSave& save);

/// Removes the partial file of a save that did not finish.
void discardPartialFile(const PartialSave& save);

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
