// A test probe for the desktop tests and benchmarks, built into the test programs only (the
// shipped program has none): when the environment variable VELMORA_TEST_PROBE holds a JSON
// object, the shell adds a script that reports what the page did (first paint, the bridge, a
// module worker, a download), and the shell adds a line on each bridge call it decided, as
// "probe: {...}" lines on standard output. Without the variable nothing of it exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "velmora/shell/bridge_names.hpp"

namespace velmora::shell {

inline constexpr std::string_view kProbeVariable = "VELMORA_TEST_PROBE";
inline constexpr std::string_view kProbeChannel = "velmoraProbe";

/// The probe's options from the environment, or nothing when probing is off.
std::optional<std::string> probeOptionsFromEnvironment();

/// The probe script with its options embedded as a JSON text literal. It also walks the page
/// through `options.steps` (click a button by the start of its label, wait for a text, read an
/// element by its test id), one report a step.
std::string probeScript(std::string_view optionsJson);

}  // namespace velmora::shell
