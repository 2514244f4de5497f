#include "velmora/shell/page_end.hpp"

namespace velmora::shell {

PageEndStep pageEndStep(PageEndReason reason, std::optional<std::int64_t> lastReload,
                        std::int64_t now) {
    // The shell ends the process itself only on its way out; nothing is left to tell.
    if (reason == PageEndReason::endedByShell) return {};
    const PageEndNotice notice =
        reason == PageEndReason::memoryLimit ? PageEndNotice::memory : PageEndNotice::crashed;
    // A front end that dies again at once would be restarted in a loop: the second end stays
    // on screen as the window's own message.
    if (lastReload && now - *lastReload < kReloadGuardMicroseconds)
        return {PageEndStep::Action::giveUp, notice};
    return {PageEndStep::Action::reload, notice};
}

std::string_view pageEndNoticeName(PageEndNotice notice) {
    switch (notice) {
        case PageEndNotice::memory:
            return "memory";
        case PageEndNotice::crashed:
            return "crashed";
    }
    return "crashed";
}

std::string addressWithPageEndNotice(std::string_view address, PageEndNotice notice) {
    std::string_view document = address.substr(0, address.find_first_of("?#"));
    return std::string(document) + "?ended=" + std::string(pageEndNoticeName(notice));
}

std::string_view pageEndMessage(PageEndNotice notice) {
    switch (notice) {
        case PageEndNotice::memory:
            return "Velmora Studio could not handle the last file: it needed more memory than "
                   "this computer has.";
        case PageEndNotice::crashed:
            return "Velmora Studio could not handle the last file: the page stopped "
                   "unexpectedly.";
    }
    return "Velmora Studio could not handle the last file: the page stopped unexpectedly.";
}

}  // namespace velmora::shell
