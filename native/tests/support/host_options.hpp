// The program a desktop test runs: the real host (velmora-studio-probed) where this build makes
// it, otherwise the shell harness with the same start-up, serving the built front end from its
// folder. The test target defines VELMORA_STUDIO, VELMORA_HARNESS and VELMORA_DIST_DIR.
#pragma once

#include <string>
#include <utility>

#include "desktop_session.hpp"

namespace velmora::testing {

inline bool haveRealHost() { return std::string(VELMORA_STUDIO).size() > 0; }

/// Options for the host with `probe` (JSON, empty: no probe).
inline DesktopSession::Options desktopHost(std::string probe = "") {
    DesktopSession::Options options;
    options.probe = std::move(probe);
    if (haveRealHost()) {
        options.binary = VELMORA_STUDIO;
    } else {
        options.binary = VELMORA_HARNESS;
        options.environment["VELMORA_HARNESS_DIR"] = VELMORA_DIST_DIR;
    }
    return options;
}

}  // namespace velmora::testing
