#include "velmora/shell/partial_sweep.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "velmora/shell/page_save.hpp"

namespace velmora::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/velmora-sweep-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }

/// Sets the last change of `path` itself (a link, not what it points to) to `age` ago.
void makeOld(const fs::path& path, std::chrono::seconds age) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= age.count();
    const timespec times[2] = {now, now};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

PartialSave reserved(const fs::path& folder, std::string_view suggested) {
    auto partial = reservePartialFile(folder.string(), suggested);
    EXPECT_TRUE(std::holds_alternative<PartialSave>(partial));
    return std::holds_alternative<PartialSave>(partial) ? std::get<PartialSave>(partial)
                                                        : PartialSave{};
}

TEST(PartialSweep, EveryNameASaveGivesItsPartialFileIsKnownAndNoLookalikeIs) {
    TempFolder temp;
    // Long names are cut to 200 bytes, between characters, and a cut may end on a dot or blank.
    const std::string cutAtDot = std::string(199, 'a') + ". b.pdf";
    const std::string cutAtBlank = std::string(199, 'a') + " b.pdf";
    std::string accented = "rapport ";
    for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";
    for (const std::string& suggested :
         {std::string("statement.pdf"), std::string("../../escape\x01.pdf"), std::string(),
          std::string("..."), cutAtDot, cutAtBlank, accented + ".pdf",
          std::string("a.partial-Ab12Cd"), std::string(300, 'z')}) {
        const std::string name = nameOf(reserved(temp.path, suggested).path);
        EXPECT_TRUE(isPartialFileName(name)) << name;
    }

    for (const char* lookalike : {
             ".statement.pdf.partial",          // another program's
             ".x.partial",                      // another program's
             "statement.pdf.partial-Ab12Cd",    // a visible file
             ".statement.pdf.partial-Ab12C",    // a tail too short
             ".statement.pdf.partial-Ab12Cde",  // a tail too long
             ".statement.pdf.partial-Ab_2Cd",   // not what mkostemp puts there
             ".statement.pdf.partial-Ab12Cd~",  // an editor's copy of one
             ".statement.pdf.partial-Ab12Cd.wkdownload",
             ".statement.pdf-partial-Ab12Cd",   // another mark
             ".partial-Ab12Cd",                 // no name at all
             "..statement.pdf.partial-Ab12Cd",  // a name a save never has
             ". statement.pdf.partial-Ab12Cd",  // nor this
             ".state\x01ment.pdf.partial-Ab12Cd",
             ".goutputstream-Ab12Cd",
         })
        EXPECT_FALSE(isPartialFileName(lookalike)) << lookalike;
    const std::string overlong = "." + std::string(201, 'a') + ".partial-Ab12Cd";
    EXPECT_FALSE(isPartialFileName(overlong)) << "a stem past the cut";
}

TEST(PartialSweep, ALeftoverGoesAndAFileARunningSaveHoldsStaysHoweverOld) {
    TempFolder temp;
    const fs::path& folder = temp.path;

    // The save of a program killed while it wrote: its lock went with it.
    std::string leftover;
    {
        PartialSave killed = reserved(folder, "killed.pdf");
        std::ofstream(killed.path) << "half of it";
        leftover = killed.path;
    }
    makeOld(leftover, 1h);

    // A save of this program writing; and one whose engine has put its own file in place of the
    // reserved one, held again as the download does once it hears of it.
    PartialSave writing = reserved(folder, "writing.pdf");
    PartialSave replaced = reserved(folder, "replaced.pdf");
    ASSERT_EQ(unlink(replaced.path.c_str()), 0);
    std::ofstream(replaced.path) << "the engine's own file";
    holdPartialFile(replaced);
    holdPartialFile(replaced);  // again, on the file it holds already
    makeOld(writing.path, 48h);
    makeOld(replaced.path, 48h);

    // A save of another instance, which holds its file until told to end.
    int pathPipe[2], endPipe[2];
    ASSERT_EQ(pipe(pathPipe), 0);
    ASSERT_EQ(pipe(endPipe), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(pathPipe[0]);
        close(endPipe[1]);
        auto save = reservePartialFile(folder.string(), "other.pdf");
        if (!std::holds_alternative<PartialSave>(save)) _exit(1);
        const std::string& path = std::get<PartialSave>(save).path;
        if (write(pathPipe[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
            _exit(1);
        close(pathPipe[1]);
        char end;
        while (read(endPipe[0], &end, 1) > 0) {
        }
        _exit(0);
    }
    close(pathPipe[1]);
    close(endPipe[0]);
    std::string otherPath(4096, '\0');
    ssize_t got = read(pathPipe[0], otherPath.data(), otherPath.size());
    close(pathPipe[0]);
    ASSERT_GT(got, 0);
    otherPath.resize(static_cast<std::size_t>(got));
    makeOld(otherPath, 48h);

    // Free and just made: as a save's file is before its lock, or once the engine has made its
    // own until the lock is taken again.
    const fs::path young = folder / ".young.pdf.partial-Ab12Cd";
    std::ofstream(young) << "just now";

    EXPECT_EQ(sweepPartialFiles(folder.string()), 1u);
    std::vector<std::string> kept = {nameOf(writing.path), nameOf(replaced.path), nameOf(otherPath),
                                     young.filename().string()};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entriesOf(folder), kept);
    EXPECT_FALSE(fs::exists(leftover));

    // The other instance ends without landing its save; the young file's grace runs out.
    close(endPipe[1]);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    makeOld(young, kFreePartialGrace + 1min);
    EXPECT_EQ(sweepPartialFiles(folder.string()), 2u);
    kept = {nameOf(writing.path), nameOf(replaced.path)};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entriesOf(folder), kept);

    // The saves land whole, swept around or not.
    std::ofstream(writing.path) << "whole";
    auto landed = landPartialFile(writing);
    ASSERT_TRUE(std::holds_alternative<std::string>(landed));
    EXPECT_EQ(std::get<std::string>(landed), (folder / "writing.pdf").string());
}

TEST(PartialSweep, WhatOnlyLooksLikeALeftoverIsKept) {
    TempFolder temp;
    const fs::path folder = temp.path / "Downloads";
    const fs::path elsewhere = temp.path / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / ".target.pdf.partial-Xy34Zw";
    std::ofstream(target) << "a leftover of another folder";
    const fs::path inFolder = folder / ".folder.pdf.partial-Ab12Cd";
    fs::create_directories(inFolder);
    std::ofstream(inFolder / ".inner.pdf.partial-Ab12Cd") << "not directly in the folder";
    for (const char* name : {".statement.pdf.partial", ".x.partial", "visible.pdf.partial-Ab12Cd",
                             ".statement.pdf.partial-Ab12Cd.wkdownload"})
        std::ofstream(folder / name) << "another program's";
    fs::create_symlink(target, folder / ".linked.pdf.partial-Ab12Cd");
    fs::create_symlink(elsewhere, folder / ".elsewhere.pdf.partial-Ab12Cd");
    ASSERT_EQ(mkfifo((folder / ".pipe.pdf.partial-Ab12Cd").c_str(), 0600), 0);
    const std::vector<std::string> before = entriesOf(folder);
    for (const auto& entry : fs::recursive_directory_iterator(temp.path))
        makeOld(entry.path(), 720h);

    EXPECT_EQ(sweepPartialFiles(folder.string()), 0u);
    EXPECT_EQ(entriesOf(folder), before);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(inFolder / ".inner.pdf.partial-Ab12Cd"));
    EXPECT_EQ(sweepPartialFiles((temp.path / "gone").string()), 0u) << "no folder, nothing swept";
}

// Free, a file waits out a short grace for the lock a save is about to take; when its lock
// cannot be read at all, a day, so that a save no lock marks is never cut off.
TEST(PartialSweep, AFreeFileWaitsOutItsGraceAndOneWhoseLockCannotBeReadADay) {
    struct Case {
        PartialHold hold;
        std::chrono::seconds sinceChanged;
        bool leftover;
    };
    const Case cases[] = {
        {PartialHold::held, 0s, false},        {PartialHold::held, 8760h, false},
        {PartialHold::free, 0s, false},        {PartialHold::free, 9min, false},
        {PartialHold::free, -1h, false},       {PartialHold::free, 11min, true},
        {PartialHold::unknown, 1h, false},     {PartialHold::unknown, 23h, false},
        {PartialHold::unknown, -8760h, false}, {PartialHold::unknown, 25h, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLeftoverPartial(c.hold, c.sinceChanged), c.leftover)
            << static_cast<int>(c.hold) << " " << c.sinceChanged.count() << " s";

    if (geteuid() == 0) return;  // the superuser opens any file
    TempFolder temp;
    const fs::path unreadable = temp.path / ".unreadable.pdf.partial-Ab12Cd";
    std::ofstream(unreadable) << "another user's, say";
    fs::permissions(unreadable, fs::perms::none);
    makeOld(unreadable, 2h);
    EXPECT_EQ(sweepPartialFiles(temp.path.string()), 0u);
    makeOld(unreadable, 25h);
    EXPECT_EQ(sweepPartialFiles(temp.path.string()), 1u);
}

}  // namespace
}  // namespace velmora::shell
