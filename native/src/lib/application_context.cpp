/*
 * Builds the application context from compiled-in inputs: the configuration with its one main
 * window, the decoded default window icon, package information, the command authority and the
 * asset source. A dev server address or version that does not parse throws through unwrap. An icon
 * that does not decode only prints a warning and leaves the context without an icon.
 */
#include "application_context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "command_authority.hpp"

extern "C" {
// Bounds of the icon PNG bytes linked into the binary; compiledInInputs spans from start up to,
// not including, end.
extern const std::uint8_t velmora_icon_png_start[];
extern const std::uint8_t velmora_icon_png_end[];
}

namespace velmora {
namespace {

// Gives back the success value or throws runtime_error with the error's message, which turns a
// parse failure into an exception for buildContext's caller.
template <class T>
T unwrap(shell::Result<T> result) {
    if (!result)
        throw std::runtime_error("called `Result::unwrap()` on an `Err` value: " +
                                 result.error().message);
    return std::move(result).value();
}

}  // namespace

ContextInputs compiledInInputs() {
    ContextInputs inputs;
    // Only the icon comes from the binary; the address and version keep their defaults from
    // ContextInputs.
    inputs.iconPng = std::span<const std::uint8_t>(velmora_icon_png_start, velmora_icon_png_end);
    return inputs;
}

shell::WindowConfig mainWindowConfig() {
    shell::WindowConfig window;
    window.label = "main";
    window.url = shell::WindowUrl{false, "index.html"};
    window.title = std::string(kWindowTitle);
    window.width = 1280;
    window.height = 850;
    window.minWidth = 480;
    window.minHeight = 600;
    return window;
}

shell::Config buildConfiguration(const ContextInputs& inputs) {
    shell::Config config;
    config.productName = std::string(kProductName);
    config.version = std::string(kProductVersion);
    config.identifier = std::string(kIdentifier);
    config.app.windows.push_back(mainWindowConfig());
    // Throws when the dev server address does not parse.
    config.build.devUrl = unwrap(shell::parseUrl(inputs.devServerAddress));
    config.build.frontendDist = std::string(kFrontendDist);
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    return config;
}

shell::Result<shell::RgbaImage> decodeIcon(std::span<const std::uint8_t> png) {
    if (png.empty()) return shell::Error{"the icon resource is empty"};
    // g_autoptr frees loader and error on every return path below.
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return shell::Error{"no PNG decoder is available"};
    g_autoptr(GError) error = nullptr;
    bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
    // Close always runs, but it gets the error pointer only when writing succeeded, so error is
    // never set twice and keeps the write's message.
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    if (!written || !closed)
        return shell::Error{error ? error->message : "the icon does not decode"};
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);  // owned by the loader
    // Accepting only 8-bit RGB with at least three channels guarantees every pixel read below has
    // three bytes.
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_n_channels(pixbuf) < 3)
        return shell::Error{"the icon is not an 8-bit RGB image"};
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf),
              stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    shell::RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // Four bytes per pixel: a 32 by 32 icon reserves 32 * 32 * 4 = 4096 bytes.
    image.rgba.reserve(std::size_t(width) * height * 4);
    // Rows may be padded past width * channels; read each one from its own start.
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* pixel = row + std::size_t(x) * channels;
            // With three channels, alpha is set to 255 (opaque); with four, the fourth byte is
            // kept as the alpha.
            image.rgba.insert(image.rgba.end(), {pixel[0], pixel[1], pixel[2],
                                                 channels == 4 ? pixel[3] : guchar{255}});
        }
    }
    return image;
}

shell::ApplicationContext buildContext(const ContextInputs& inputs,
                                       std::unique_ptr<shell::AssetSource> assets) {
    // Locals are destroyed in reverse order of construction, which is the release order a
    // failure part-way needs.
    shell::Config config = buildConfiguration(inputs);
    std::unique_ptr<shell::AssetSource> provider = std::move(assets);

    std::optional<shell::RgbaImage> icon;
    // On failure the warning text is printed, followed by the reason, and the context is built
    // without an icon.
    if (auto decoded = decodeIcon(inputs.iconPng)) {
        icon = std::move(decoded).value();
    } else {
        std::fprintf(stderr, "velmora-studio: warning: %.*s%s\n",
                     static_cast<int>(kIconWarning.size()), kIconWarning.data(),
                     decoded.error().message.c_str());
    }

    std::string versionText(inputs.versionText);
    // The version comes from inputs and throws if it does not parse; the other package fields are
    // the compiled-in constants.
    shell::PackageInfo package;
    package.name = std::string(kProductName);
    package.version = unwrap(shell::parseSemanticVersion(versionText));
    package.authors = kPackageAuthors;
    package.description = kPackageDescription;
    package.packageName = kPackageName;

    std::unique_ptr<shell::CommandAuthority> authority = buildAuthority();

    // Parts go into the context only after every one of them has been built, so a throw never
    // leaves a partly filled context.
    shell::ApplicationContext context;
    context.config = std::move(config);
    context.packageInfo = std::move(package);
    context.defaultWindowIcon = std::move(icon);
    context.authority = std::move(authority);
    context.assets = std::move(provider);
    return context;
}

}  // namespace velmora
