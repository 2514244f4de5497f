// The compiled-in application context: configuration, package information, the default window
// icon, the command authority and the asset source, assembled in one fixed order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "velmora/assets.hpp"
#include "velmora/shell/context.hpp"

namespace velmora {

inline constexpr std::string_view kProductName = "Velmora Studio";
inline constexpr std::string_view kProductVersion = "1.0.0";
inline constexpr std::string_view kIdentifier = "com.velmora.studio.desktop";
inline constexpr std::string_view kWindowTitle =
    "Velmora Studio — 100% On-Device Document & Photo Sanitizer";
inline constexpr std::string_view kDevServerAddress = "http://localhost:5174/";
inline constexpr std::string_view kFrontendDist = "../dist";
inline constexpr std::string_view kPackageAuthors = "you";
inline constexpr std::string_view kPackageDescription = "A shell app";
inline constexpr std::string_view kPackageName = "app";
inline constexpr std::string_view kIconWarning =
    "failed to load the default window icon from the application icon resource: ";

/// The constants the builder parses and decodes; compiled in, replaceable in tests.
struct ContextInputs {
    std::string_view devServerAddress = kDevServerAddress;
    std::string_view versionText = kProductVersion;
    std::span<const std::uint8_t> iconPng;
};

ContextInputs compiledInInputs();

shell::WindowConfig mainWindowConfig();
shell::Config buildConfiguration(const ContextInputs& inputs);

/// The icon PNG decoded to RGBA, or the reason it could not be.
shell::Result<shell::RgbaImage> decodeIcon(std::span<const std::uint8_t> png);

/// Throws on a constant that does not parse; whatever was built is released, newest first, on
/// the way out.
shell::ApplicationContext buildContext(const ContextInputs& inputs,
                                       std::unique_ptr<shell::AssetSource> assets);

/// What the context creation thread runs.
shell::ApplicationContext buildApplicationContext(const assets::EmbeddedAssets& assets);

/// The shell's view of the embedded asset provider.
std::unique_ptr<shell::AssetSource> makeEmbeddedAssetSource(const assets::EmbeddedAssets& assets);

}  // namespace velmora
