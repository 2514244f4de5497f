/*
 * Supplies the page probe: its options come from an environment variable, and its script is the
 * probe page template with five parameters, each passed through javascriptStringLiteral.
 */
#include "velmora/shell/probe.hpp"

#include <cstdio>
#include <cstdlib>

#include "velmora/shell/page/probe_script.hpp"

namespace velmora::shell {

std::optional<std::string> probeOptionsFromEnvironment() {
    const char* value = std::getenv(std::string(kProbeVariable).c_str());
    // An unset variable and one that is set but empty both mean no probe options.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string probeScript(std::string_view optionsJson) {
    // The options JSON is passed as a string literal like the names, so the page receives it as
    // text under optionsText.
    const PageParameter parameters[] = {
        {"channel", javascriptStringLiteral(kProbeChannel)},
        {"bridgeName", javascriptStringLiteral(kPageBridgeName)},
        {"shellGlobalName", javascriptStringLiteral(kShellGlobalName)},
        {"downloadOutcomeEvent", javascriptStringLiteral(kDownloadOutcomeEvent)},
        {"optionsText", javascriptStringLiteral(optionsJson)},
    };
    return pageScript(page::kProbeScript, parameters);
}

}  // namespace velmora::shell
