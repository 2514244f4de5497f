/*
 * Puts the embedded asset provider behind the shell's AssetSource interface and turns each asset
 * response into a shell reply by moving over its status, MIME type and body.
 */
#include "application_context.hpp"

namespace velmora {
namespace {

class EmbeddedAssetSource final : public shell::AssetSource {
public:
    explicit EmbeddedAssetSource(const assets::EmbeddedAssets& assets) : provider_(assets) {}

    // Each request is answered by assets::serveRequest using the provider built at construction.
    shell::AssetReply serve(std::string_view requestPath) const override {
        assets::AssetResponse response = assets::serveRequest(provider_, requestPath);
        return shell::AssetReply{response.status, std::move(response.mimeType),
                                 std::move(response.body)};
    }

private:
    assets::AssetProvider provider_;
};

}  // namespace

std::unique_ptr<shell::AssetSource> makeEmbeddedAssetSource(const assets::EmbeddedAssets& assets) {
    return std::make_unique<EmbeddedAssetSource>(assets);
}

}  // namespace velmora
