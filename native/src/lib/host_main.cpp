// The entry points that tie start-up to this build's embedded front end.
#include "application_context.hpp"
#include "startup.hpp"

namespace velmora {

shell::ApplicationContext buildApplicationContext(const assets::EmbeddedAssets& assets) {
    return buildContext(compiledInInputs(), makeEmbeddedAssetSource(assets));
}

void runShell() {
    runShellWith(*makeDesktopShell(), assets::embeddedAssets(), buildApplicationContext);
}

void hostMain() { runShell(); }

}  // namespace velmora
