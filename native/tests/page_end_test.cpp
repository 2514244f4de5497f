/*
 * Tests the shell's reaction when the web page ends. pageEndStep chooses between reloading and
 * giving up, addressWithPageEndNotice rewrites the address so the reloaded page learns why, and
 * pageEndMessage supplies the window's own text. The choice depends only on the reason, the time
 * of the last reload and the current time, so the cases are plain value tables.
 */
#include "velmora/shell/page_end.hpp"

#include <gtest/gtest.h>

namespace velmora::shell {
namespace {

using Action = PageEndStep::Action;

TEST(PageEnd, EachEndOfThePageIsToldWithItsReasonAndASecondQuickEndIsNotReloaded) {
    // Times count in microseconds, so one second is a million.
    constexpr std::int64_t second = 1'000'000;
    const std::int64_t now = 500 * second;
    struct Case {
        const char* what;
        PageEndReason reason;
        std::optional<std::int64_t> lastReload;
        PageEndStep step;
    };
    // With now at 500 s and the last reload at 490 s, exactly ten seconds have passed and the page
    // reloads again; at 490 s plus one microsecond it gives up. With no earlier reload it reloads,
    // and an end the shell caused yields the default-constructed step whatever the history.
    const Case cases[] = {
        {"out of memory, first time",
         PageEndReason::memoryLimit,
         std::nullopt,
         {Action::reload, PageEndNotice::memory}},
        {"a crash (the kernel's out-of-memory kill too)",
         PageEndReason::crashed,
         std::nullopt,
         {Action::reload, PageEndNotice::crashed}},
        {"a crash long after the last reload",
         PageEndReason::crashed,
         now - 60 * second,
         {Action::reload, PageEndNotice::crashed}},
        {"just past the guard",
         PageEndReason::memoryLimit,
         now - 10 * second,
         {Action::reload, PageEndNotice::memory}},
        {"just inside the guard",
         PageEndReason::memoryLimit,
         now - 10 * second + 1,
         {Action::giveUp, PageEndNotice::memory}},
        {"a crash right after the reload",
         PageEndReason::crashed,
         now - 2 * second,
         {Action::giveUp, PageEndNotice::crashed}},
        {"ended by the shell", PageEndReason::endedByShell, std::nullopt, {}},
        {"ended by the shell after a reload", PageEndReason::endedByShell, now - second, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pageEndStep(c.reason, c.lastReload, now), c.step);
    }
}

// The page is handed a name from a fixed set in place of whatever query the address had, so
// nothing of the old address survives into the notice.
TEST(PageEnd, TheAddressCarriesOnlyTheNoticesName) {
    struct Case {
        const char* address;
        PageEndNotice notice;
        const char* expected;
    };
    // Any query or fragment is dropped for the single ended parameter, including an ended
    // parameter already there, so notices never pile up.
    const Case cases[] = {
        {"velmora://localhost/index.html", PageEndNotice::memory,
         "velmora://localhost/index.html?ended=memory"},
        {"velmora://localhost/index.html?ended=memory", PageEndNotice::crashed,
         "velmora://localhost/index.html?ended=crashed"},
        {"velmora://localhost/index.html?sample=photo#ended=%3Cb%3E", PageEndNotice::crashed,
         "velmora://localhost/index.html?ended=crashed"},
        {"velmora://localhost/#top", PageEndNotice::memory, "velmora://localhost/?ended=memory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressWithPageEndNotice(c.address, c.notice), c.expected);
}

TEST(PageEnd, TheWindowsOwnMessageSaysWhy) {
    EXPECT_NE(
        pageEndMessage(PageEndNotice::memory).find("it needed more memory than this computer has"),
        std::string_view::npos);
    EXPECT_NE(pageEndMessage(PageEndNotice::crashed).find("the page stopped unexpectedly"),
              std::string_view::npos);
}

}  // namespace
}  // namespace velmora::shell
