// What the window does when its web process has ended: the front end comes back saying why, or,
// when it ends again right after coming back, the window shows the reason itself instead of
// starting the page once more. Plain logic; the GTK side maps WebKit's reasons in and acts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

/// How the web process ended, in the shell's own terms.
enum class PageEndReason { memoryLimit, crashed, endedByShell };

/// The notices the page can be handed; a closed set, so that the page shows only its own text.
enum class PageEndNotice { memory, crashed };

/// What to do about one end of the web process.
struct PageEndStep {
    enum class Action { none, reload, giveUp } action = Action::none;
    PageEndNotice notice = PageEndNotice::crashed;

    bool operator==(const PageEndStep&) const = default;
};

/// A page that ends again within this long of being reloaded is not reloaded again.
inline constexpr std::int64_t kReloadGuardMicroseconds = 10'000'000;

/// The step for a process that ended with `reason` at `now`, when the front end was last
/// reloaded after an end at `lastReload` (nothing: never). Times in microseconds of a monotonic
/// clock.
PageEndStep pageEndStep(PageEndReason reason, std::optional<std::int64_t> lastReload,
                        std::int64_t now);

/// The name the page knows the notice by, as the value of the "ended" query parameter.
std::string_view pageEndNoticeName(PageEndNotice notice);

/// `address` (the window's front-end address) with its query and fragment replaced by the
/// notice's parameter: "velmora://localhost/index.html?ended=memory".
std::string addressWithPageEndNotice(std::string_view address, PageEndNotice notice);

/// The text the window shows by itself when the page is not started again.
std::string_view pageEndMessage(PageEndNotice notice);

}  // namespace velmora::shell
