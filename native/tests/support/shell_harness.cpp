// The real start-up and shell with the front end served from a folder named by
// VELMORA_HARNESS_DIR: for desktop tests of the shell itself with fixture pages.
#include <cstdlib>

#include "application_context.hpp"
#include "directory_assets.hpp"
#include "startup.hpp"

int main() {
    velmora::prepareProcess();
    velmora::runAsMain([] {
        static const velmora::assets::EmbeddedAssets none{};
        velmora::runShellWith(*velmora::makeDesktopShell(), none,
                              [](const velmora::assets::EmbeddedAssets&) {
                                  const char* folder = std::getenv("VELMORA_HARNESS_DIR");
                                  return velmora::buildContext(
                                      velmora::compiledInInputs(),
                                      velmora::testing::makeDirectoryAssets(folder ? folder
                                                                                   : "."));
                              });
    });
}
