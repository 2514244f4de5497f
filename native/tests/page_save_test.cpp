/*
 * Tests how a page download reaches the disk: reservePartialFile creates an empty hidden partial
 * file under a cleaned name, the caller writes into it, and landPartialFile renames it to the
 * first free visible name at that moment, or discardPartialFile removes it. Failures map from
 * errno, or from a download fault plus a snapshot of the folder, to a SaveFailure with a readable
 * reason, and the outcome reaches the page as a JSON event script.
 */
#include "velmora/shell/page_save.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "velmora/shell/download_name.hpp"

namespace velmora::shell {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX to make a fresh folder.
        char pattern[] = "/tmp/velmora-save-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        // Owner permissions come back first because some tests make the folder read-only, which
        // would stop remove_all; errors are ignored so cleanup cannot fail a test.
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
};

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, since directory order is unspecified and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A failed reservation is recorded as a test failure, but an empty PartialSave is still returned
// so the caller can go on or assert on its path.
PartialSave reserved(const std::string& folder, std::string_view suggested) {
    auto partial = reservePartialFile(folder, suggested);
    EXPECT_TRUE(std::holds_alternative<PartialSave>(partial));
    return std::holds_alternative<PartialSave>(partial) ? std::get<PartialSave>(partial)
                                                        : PartialSave{};
}

// While a save is written only a hidden file of its own exists; the name the user sees appears
// when the write is done, whole, and never in place of a file that is there.
TEST(PageSave, ASaveIsWrittenHiddenAndLandsWholeUnderAFreshName) {
    TempFolder temp;
    const std::string folder = (temp.path / "Downloads").string();
    // The Downloads subfolder does not exist yet, so reserving must create it; ../report.pdf is
    // cleaned to report.pdf, and two reservations of one name get distinct partial paths.
    PartialSave first = reserved(folder, "../report.pdf");
    PartialSave second = reserved(folder, "report.pdf");
    EXPECT_EQ(first.name, "report.pdf");
    EXPECT_NE(first.path, second.path);
    for (const PartialSave& save : {first, second}) {
        const std::string name = fs::path(save.path).filename().string();
        EXPECT_EQ(fs::path(save.path).parent_path(), fs::path(folder));
        // Each partial file sits directly in the folder, is named with a dot, the cleaned name and
        // .partial-, and is empty until written.
        EXPECT_EQ(name.rfind(".report.pdf.partial-", 0), 0u) << name;
        EXPECT_EQ(fs::file_size(save.path), 0u);
    }
    EXPECT_FALSE(fs::exists(fs::path(folder) / "report.pdf")) << "nothing under the name yet";

    // The user's own file of that name, and one made while the save was being written.
    std::ofstream(fs::path(folder) / "report.pdf") << "the user's own";
    std::ofstream(second.path) << "second, whole";
    std::ofstream(first.path) << "first, whole";
    // The visible name is chosen when landing: the second save lands first and finds report.pdf
    // taken, so gets report (2).pdf; once report (3).pdf appears, the first save skips to report
    // (4).pdf, and no existing file is overwritten.
    auto landed = landPartialFile(second);
    ASSERT_TRUE(std::holds_alternative<std::string>(landed));
    EXPECT_EQ(std::get<std::string>(landed), folder + "/report (2).pdf");
    std::ofstream(fs::path(folder) / "report (3).pdf") << "made meanwhile";
    landed = landPartialFile(first);
    ASSERT_TRUE(std::holds_alternative<std::string>(landed));
    EXPECT_EQ(std::get<std::string>(landed), folder + "/report (4).pdf");

    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"report (2).pdf", "report (3).pdf",
                                                         "report (4).pdf", "report.pdf"}));
    EXPECT_EQ(fileText(fs::path(folder) / "report.pdf"), "the user's own");
    EXPECT_EQ(fileText(fs::path(folder) / "report (2).pdf"), "second, whole");
    EXPECT_EQ(fileText(fs::path(folder) / "report (3).pdf"), "made meanwhile");
    EXPECT_EQ(fileText(fs::path(folder) / "report (4).pdf"), "first, whole");
}

TEST(PageSave, ASaveThatDoesNotFinishLeavesNothingBehind) {
    TempFolder temp;
    const std::string folder = temp.path.string();
    PartialSave cut = reserved(folder, "statement.pdf");
    std::ofstream(cut.path) << "half of it";
    discardPartialFile(cut);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});

    // A partial file that went away meanwhile does not land as anything.
    PartialSave gone = reserved(folder, "statement.pdf");
    fs::remove(gone.path);
    // Landing a partial file that vanished reports failed and creates no visible file.
    auto landed = landPartialFile(gone);
    ASSERT_TRUE(std::holds_alternative<SaveFailure>(landed));
    EXPECT_EQ(std::get<SaveFailure>(landed), SaveFailure::failed);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
}

// Names at the byte limit still get a partial file, and land numbered within the limit.
TEST(PageSave, LongNamesStayWithinTheLimitWhileWrittenAndOnceLanded) {
    TempFolder temp;
    const std::string folder = temp.path.string();
    // One name is 255 bytes with a tail too long to be an extension; the other is 121 ASCII bytes,
    // 60 two-byte characters and .pdf, 245 bytes. The dot prefix and partial suffix force a cut,
    // which must fall between whole characters.
    const std::string longExtension = "x." + std::string(253, 'y');
    std::string longStem(121, 'a');
    for (int i = 0; i < 60; ++i) longStem += "\xC3\xA9";  // two bytes each, cut between none
    longStem += ".pdf";
    for (const std::string& name : {longExtension, longStem}) {
        for (int i = 0; i < 3; ++i) {
            PartialSave save = reserved(folder, name);
            ASSERT_FALSE(save.path.empty());
            const std::string partialName = fs::path(save.path).filename().string();
            EXPECT_LE(partialName.size(), 255u);
            // Sanitizing the partial name without its dot must change nothing, so the cut left no
            // broken character or trimmable ending.
            EXPECT_EQ(sanitizeDownloadName(partialName.substr(1)), partialName.substr(1))
                << "whole characters only";
            auto landed = landPartialFile(save);
            ASSERT_TRUE(std::holds_alternative<std::string>(landed)) << i;
            EXPECT_LE(fs::path(std::get<std::string>(landed)).filename().string().size(), 255u);
        }
    }
    // Six visible files and none starting with a dot mean every partial file was renamed away.
    EXPECT_EQ(filesIn(folder).size(), 6u);
    for (const std::string& name : filesIn(folder)) EXPECT_NE(name[0], '.') << name;
}

TEST(PageSave, AFolderThatCannotTakeTheFileSaysWhy) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder temp;
    // Read and search only: the folder can be listed but takes no new file, which reserving
    // reports as readOnlyFolder.
    fs::permissions(temp.path, fs::perms::owner_read | fs::perms::owner_exec);
    auto refused = reservePartialFile(temp.path.string(), "a.pdf");
    ASSERT_TRUE(std::holds_alternative<SaveFailure>(refused));
    EXPECT_EQ(std::get<SaveFailure>(refused), SaveFailure::readOnlyFolder);
}

TEST(PageSave, FailuresReadAsTheirReasons) {
    struct Case {
        int error;
        const char* reason;
    };
    for (auto [error, reason] : {Case{EROFS, "the download folder is read-only"},
                                 Case{EACCES, "the download folder is read-only"},
                                 Case{ENOSPC, "no room left on the disk"},
                                 Case{ENAMETOOLONG, "the folder refused the name"},
                                 Case{EIO, "the file could not be written"}})
        EXPECT_EQ(saveFailureReason(saveFailureFromErrno(error)), reason) << error;
    EXPECT_EQ(saveFailureReason(SaveFailure::cancelled), "cancelled");
}

// After a failed download its partial file is gone again, so a folder short of room may show
// some: it counts as full when what is left could not hold the file.
TEST(PageSave, AFolderLacksRoomWhenWhatIsLeftCannotHoldTheFile) {
    struct Case {
        std::uint64_t available, wanted;
        bool lacks;
    };
    // With nothing available the folder lacks room even for zero bytes; otherwise only when
    // available is below wanted, so 400000 of 400000 fits and 12288 of 400000 does not.
    for (auto [available, wanted, lacks] :
         {Case{0, 0, true}, Case{0, 100, true}, Case{12288, 400000, true},
          Case{400000, 400000, false}, Case{12288, 0, false}, Case{1u << 30, 400000, false}})
        EXPECT_EQ(lacksRoomFor(available, wanted), lacks) << available << " " << wanted;
}

// A blob the network process has not heard of yet is tried again, later each time, until the
// attempts run out; no other failure is.
TEST(PageSave, OnlyAMissingBlobIsTriedAgainAndNeverPastTheLastAttempt) {
    std::vector<unsigned> waits;
    // The loop runs while a delay comes back: 50 ms doubling for attempts 0 to 6, then none at
    // attempt 7, so seven retries and the first attempt make kBlobAttempts eight.
    for (unsigned attempt = 0; auto delay = saveRetryDelayMs(DownloadFault::blobMissing, attempt);
         ++attempt)
        waits.push_back(*delay);
    EXPECT_EQ(waits, (std::vector<unsigned>{50, 100, 200, 400, 800, 1600, 3200}));
    EXPECT_EQ(waits.size() + 1, kBlobAttempts) << "the first attempt and every retry";
    for (DownloadFault fault :
         {DownloadFault::cancelledByUser, DownloadFault::network, DownloadFault::other})
        EXPECT_EQ(saveRetryDelayMs(fault, 0), std::nullopt) << static_cast<int>(fault);
}

TEST(PageSave, AFailedDownloadReadsAsItsOwnFaultOrWhatTheFolderShows) {
    struct Case {
        const char* name;
        DownloadFault fault;
        FolderState folder;
        SaveFailure expected;
    };
    // Fields are write error, bytes available and bytes wanted; roomy has no error and a gigabyte
    // free.
    const FolderState roomy{0, 1u << 30, 400000};
    // A user cancel wins over any folder state, a network fault reads as unreadable even with
    // room, a write error as read-only, and known space that lacksRoomFor rejects as diskFull;
    // unknown space, a blob still missing and a roomy folder all fall back to failed.
    const Case cases[] = {
        {"cancelled, whatever the folder",
         DownloadFault::cancelledByUser,
         {EROFS, 0, 0},
         SaveFailure::cancelled},
        {"the data could not be read", DownloadFault::network, roomy, SaveFailure::unreadable},
        {"a read-only folder",
         DownloadFault::other,
         {EROFS, 1u << 30, 0},
         SaveFailure::readOnlyFolder},
        {"a folder this user may not write",
         DownloadFault::other,
         {EACCES, 1u << 30, 0},
         SaveFailure::readOnlyFolder},
        {"a full disk", DownloadFault::other, {0, 12288, 400000}, SaveFailure::diskFull},
        {"a disk with nothing left, size unknown",
         DownloadFault::other,
         {0, 0, 0},
         SaveFailure::diskFull},
        {"room unknown", DownloadFault::other, {0, std::nullopt, 400000}, SaveFailure::failed},
        {"blob still missing after the last attempt", DownloadFault::blobMissing, roomy,
         SaveFailure::failed},
        {"nothing to show for it", DownloadFault::other, roomy, SaveFailure::failed},
    };
    for (const Case& c : cases) EXPECT_EQ(saveFailureOf(c.fault, c.folder), c.expected) << c.name;
}

TEST(PageSave, TheFolderIsReadAsItStands) {
    TempFolder temp;
    FolderState writable = folderStateOf(temp.path.string(), 42);
    EXPECT_EQ(writable.writeError, 0);
    ASSERT_TRUE(writable.available.has_value());
    EXPECT_GT(*writable.available, 0u);
    EXPECT_EQ(writable.wanted, 42u);
    // A folder that does not exist reports ENOENT and unknown space, which reads as plain failed
    // rather than read-only or full.
    FolderState missing = folderStateOf((temp.path / "gone").string(), 0);
    EXPECT_EQ(missing.writeError, ENOENT);
    EXPECT_EQ(missing.available, std::nullopt);
    EXPECT_EQ(saveFailureOf(DownloadFault::other, missing), SaveFailure::failed);
    if (geteuid() == 0) return;  // permissions do not bind the superuser
    fs::permissions(temp.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(saveFailureOf(DownloadFault::other, folderStateOf(temp.path.string(), 0)),
              SaveFailure::readOnlyFolder);
}

TEST(PageSave, TheOutcomeIsOneEventWithItsDetailAsJson) {
    // The JSON carries fileName only on success and reason only on failure, after url and ok.
    SaveOutcome landed{"blob:velmora://localhost/1", true, "sanitized_a (2).pdf", ""};
    EXPECT_EQ(saveOutcomeJson(landed),
              R"({"url":"blob:velmora://localhost/1","ok":true,"fileName":"sanitized_a (2).pdf"})");
    SaveOutcome failed{"data:,x", false, "", "no room left on the disk"};
    EXPECT_EQ(saveOutcomeJson(failed),
              R"({"url":"data:,x","ok":false,"reason":"no room left on the disk"})");
    // A name is text in the event, never code: quotes, backslashes and markup are escaped.
    SaveOutcome hostile{"blob:velmora://localhost/2", true, "a\"});alert(1);//\\</script>.pdf", ""};
    EXPECT_EQ(
        saveOutcomeScript(hostile),
        "window.dispatchEvent(new CustomEvent(\"velmora-download-outcome\", { detail: "
        R"({"url":"blob:velmora://localhost/2","ok":true,"fileName":"a\"});alert(1);//\\\u003c/script\u003e.pdf"})"
        " }));");
}

}  // namespace
}  // namespace velmora::shell
