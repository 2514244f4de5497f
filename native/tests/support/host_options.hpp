// The program a desktop test of the user's journey runs: the real host with the test probe
// built in (velmora-studio-probed). The test target defines VELMORA_STUDIO.
#pragma once

#include <string>
#include <utility>

#include "desktop_session.hpp"

namespace velmora::testing {

/// Options for the host with `probe` (JSON, empty: no probe).
inline DesktopSession::Options desktopHost(std::string probe = "") {
    DesktopSession::Options options;
    options.probe = std::move(probe);
    options.binary = VELMORA_STUDIO;
    return options;
}

}  // namespace velmora::testing
