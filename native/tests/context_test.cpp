/*
 * Tests for buildContext, run on the compiled-in inputs and a directory asset source. They check
 * the resulting window, identity, build and bundle settings, the command grants the authority
 * admits, and how the window icon is decoded to RGBA. They also cover the failure paths. A bad
 * constant makes buildContext throw std::runtime_error and releases the asset provider it was
 * given. A missing or undecodable icon still yields a context, but without an icon and with
 * kIconWarning on stderr. Tests that vary one input copy compiledInInputs and change a field
 * before building.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "application_context.hpp"
#include "directory_assets.hpp"
#include "velmora/shell/command_check.hpp"

namespace velmora {
namespace {

// Each call builds a fresh context. The asset root does not exist, so no front-end files are
// needed, yet the provider is still created and the context's assets pointer is non-null.
shell::ApplicationContext built() {
    return buildContext(compiledInInputs(), testing::makeDirectoryAssets("/nonexistent"));
}

// Every setting of a window definition but the five that the manifest sets, as the
// manifest's table gives them: 13 switches on, 19 off, two choices at their first value and 22
// absent values, with the label and the page address.
void expectTheTablesSettings(const shell::WindowConfig& w) {
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, (shell::WindowUrl{false, "index.html"}));
    for (bool on : {w.create, w.dragDropEnabled, w.resizable, w.maximizable, w.minimizable,
                    w.closable, w.focus, w.focusable, w.visible, w.decorations, w.shadow,
                    w.allowLinkPreview, w.generalAutofillEnabled})
        EXPECT_TRUE(on);
    for (bool off :
         {w.center, w.fullscreen, w.transparent, w.maximized, w.alwaysOnBottom, w.alwaysOnTop,
          w.visibleOnAllWorkspaces, w.contentProtected, w.skipTaskbar, w.noRedirectionBitmap,
          w.hiddenTitle, w.acceptFirstMouse, w.incognito, w.zoomHotkeysEnabled,
          w.browserExtensionsEnabled, w.useHttpsScheme, w.javascriptDisabled,
          w.disableInputAccessoryView, w.limitNavigationsToAppBoundDomains})
        EXPECT_FALSE(off);
    EXPECT_EQ(w.titleBarStyle, shell::TitleBarStyle::visible);
    EXPECT_EQ(w.scrollBarStyle, shell::ScrollBarStyle::standard);
    for (bool present : {w.x.has_value(),
                         w.y.has_value(),
                         w.maxWidth.has_value(),
                         w.maxHeight.has_value(),
                         w.preventOverflow.has_value(),
                         w.theme.has_value(),
                         w.trafficLightPosition.has_value(),
                         w.windowEffects.has_value(),
                         w.devtools.has_value(),
                         w.backgroundColor.has_value(),
                         w.backgroundThrottling.has_value(),
                         w.dataStoreIdentifier.has_value(),
                         w.userAgent.has_value(),
                         w.windowClassname.has_value(),
                         w.tabbingIdentifier.has_value(),
                         w.additionalBrowserArgs.has_value(),
                         w.parent.has_value(),
                         w.proxyUrl.has_value(),
                         w.dataDirectory.has_value(),
                         w.activityName.has_value(),
                         w.createdByActivityName.has_value(),
                         w.requestedBySceneIdentifier.has_value()})
        EXPECT_FALSE(present);
}

TEST(ApplicationContext, HoldsTheOneWindowMainWithTheTablesSettings) {
    shell::ApplicationContext context = built();
    // ASSERT rather than EXPECT, so that windows[0] is never read when the list is empty.
    ASSERT_EQ(context.config.app.windows.size(), 1u);
    const shell::WindowConfig& main = context.config.app.windows[0];
    EXPECT_EQ(main.title, "Velmora Studio \xE2\x80\x94 100% On-Device Document & Photo Sanitizer");
    EXPECT_EQ(main.width, 1280);
    EXPECT_EQ(main.height, 850);
    EXPECT_EQ(main.minWidth, 480);
    EXPECT_EQ(main.minHeight, 600);
    expectTheTablesSettings(main);
}

// Running a default-constructed WindowConfig through the same helper shows that main departs from
// the shell's defaults only in title, width, height, minWidth and minHeight.
TEST(ApplicationContext, TheShellsDefaultWindowDiffersFromMainInTheFiveSettingsOnly) {
    const shell::WindowConfig defaults;
    EXPECT_EQ(defaults.title, shell::kShellDefaultTitle);
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.height, 600);
    EXPECT_FALSE(defaults.minWidth.has_value());
    EXPECT_FALSE(defaults.minHeight.has_value());
    expectTheTablesSettings(defaults);
}

TEST(ApplicationContext, CarriesIdentityBuildAndBundleSettings) {
    shell::ApplicationContext context = built();
    const shell::Config& config = context.config;
    EXPECT_EQ(config.productName, "Velmora Studio");
    EXPECT_EQ(config.version, "1.0.0");
    // The identifier is checked only by its length and its number of dots, not by its text.
    EXPECT_EQ(config.identifier.size(), 26u);
    EXPECT_EQ(std::count(config.identifier.begin(), config.identifier.end(), '.'), 3);
    EXPECT_FALSE(config.app.security.contentSecurityPolicy.has_value());
    EXPECT_FALSE(config.app.trayIcon);
    ASSERT_TRUE(config.build.devUrl.has_value());
    EXPECT_EQ(config.build.devUrl->scheme, "http");
    EXPECT_EQ(config.build.devUrl->port, 5174);
    EXPECT_EQ(config.build.devUrl->path, "/");
    EXPECT_EQ(config.build.frontendDist, "../dist");
    EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));

    // The package name is expected to equal productName, so changing one without the other fails
    // here.
    EXPECT_EQ(context.packageInfo.name, *config.productName);
    // The version text "1.0.0" is expected to parse into the numbers 1, 0, 0, with both trailing
    // members empty.
    EXPECT_EQ(context.packageInfo.version, (shell::SemanticVersion{1, 0, 0, {}, {}}));
    EXPECT_EQ(context.packageInfo.authors, "you");
    EXPECT_EQ(context.packageInfo.description.size(), 11u);
    EXPECT_EQ(context.packageInfo.packageName, "app");
    EXPECT_FALSE(context.spareBuffer.has_value());
    EXPECT_FALSE(context.pageScripts.has_value());
    ASSERT_NE(context.assets, nullptr);
}

TEST(ApplicationContext, GrantsTheNativeCommandsToTheLocalOriginOnly) {
    shell::ApplicationContext context = built();
    ASSERT_NE(context.authority, nullptr);
    // The local caller and the foreign one differ only in their first two fields, so each refusal
    // below turns on those two fields alone.
    const shell::Caller local{"velmora", "localhost", "main", "main"};
    for (const char* command : {"is_available", "pdf_open", "pdf_render_page", "pdf_close",
                                "share_file", "save_image", "save_file"}) {
        // Every granted key has the form "plugin:velmora-native|" followed by the command name,
        // for example "plugin:velmora-native|pdf_open".
        std::string key = std::string("plugin:velmora-native|") + command;
        EXPECT_TRUE(context.authority->admits(key, local)) << key;
        EXPECT_FALSE(context.authority->admits(key, {"https", "example.com", "main", "main"}))
            << key;
    }
    // Matching is exact: "pdf-open" is refused even though "pdf_open" is granted, and a plugin
    // with no grant is refused outright.
    EXPECT_FALSE(context.authority->admits("plugin:velmora-native|pdf-open", local));
    EXPECT_FALSE(context.authority->admits("plugin:log|log", local));
    // The core default sets are granted too; the shell answers them as not found.
    EXPECT_TRUE(context.authority->admits("plugin:window|title", local));
    // A caller whose last two fields are "any" and empty is still admitted here, so this grant
    // does not depend on those fields.
    EXPECT_TRUE(
        context.authority->admits("plugin:app|bundle_type", {"velmora", "localhost", "any", ""}));
    // Only some commands of a default set are granted, and the prefix must match exactly, so
    // "plugin:core:window" does not stand in for "plugin:window".
    EXPECT_FALSE(context.authority->admits("plugin:window|close", local));
    EXPECT_FALSE(context.authority->admits("plugin:core:window|title", local));
    EXPECT_FALSE(
        context.authority->admits("plugin:window|title", {"https", "example.com", "main", "main"}));
}

TEST(ApplicationContext, AFailurePartWayReleasesWhatWasBuiltAndProducesNothing) {
    // The destructor raises the flag, which lets the test see whether buildContext destroyed the
    // provider it took ownership of.
    struct TrackedAssets final : shell::AssetSource {
        bool* released;
        explicit TrackedAssets(bool* flag) : released(flag) {}
        ~TrackedAssets() override { *released = true; }
        shell::AssetReply serve(std::string_view) const override { return {}; }
    };
    bool released = false;
    ContextInputs inputs = compiledInInputs();
    // "1.0" has only two parts, so version parsing throws after the provider has been handed over.
    // The flag then shows it was still released.
    inputs.versionText = "1.0";  // fails after the asset provider exists
    EXPECT_THROW((void)buildContext(inputs, std::make_unique<TrackedAssets>(&released)),
                 std::runtime_error);
    EXPECT_TRUE(released);
}

TEST(ApplicationContext, DecodesTheWindowIconToRgba) {
    shell::ApplicationContext context = built();
    ASSERT_TRUE(context.defaultWindowIcon.has_value());
    const shell::RgbaImage& icon = *context.defaultWindowIcon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
    // Byte 3 is the alpha of pixel (0,0), the top-left corner.
    EXPECT_EQ(icon.rgba[3], 0) << "the rounded corner is transparent";
    // Each row holds 32 pixels of 4 bytes, so pixel (16,16) starts at (16*32+16)*4 = 2112, and
    // 2112+3 is its alpha.
    std::size_t centre = (16 * 32 + 16) * 4;
    EXPECT_EQ(icon.rgba[centre + 3], 255);
}

TEST(ApplicationContext, ReadsPaddedRowsOfAnRgbIcon) {
    // Three RGB pixels a row make 9 bytes, which gdk-pixbuf pads to a 12-byte rowstride.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    ASSERT_NE(pixbuf, nullptr);
    ASSERT_GT(gdk_pixbuf_get_rowstride(pixbuf), 9);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[y * stride + x * 3 + c] = static_cast<guchar>(y * 100 + x * 10 + c);
    gchar* png = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr));
    // The PNG buffer is independent of the pixbuf, so the pixbuf can be released before decoding.
    // The buffer itself is freed with g_free once decodeIcon has read it.
    g_object_unref(pixbuf);
    auto decoded =
        decodeIcon(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png), size));
    g_free(png);
    ASSERT_TRUE(decoded.ok());
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            expected.insert(expected.end(),
                            {std::uint8_t(y * 100 + x * 10), std::uint8_t(y * 100 + x * 10 + 1),
                             std::uint8_t(y * 100 + x * 10 + 2), 255});
    EXPECT_EQ(decoded->rgba, expected);
}

TEST(ApplicationContext, WithoutAnIconResourceIsBuiltAllTheSameAndWarns) {
    ContextInputs inputs = compiledInInputs();
    const std::uint8_t broken[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    // Two cases, an empty span and a short seven-byte array. Both must leave the context without
    // an icon but otherwise built.
    for (std::span<const std::uint8_t> icon :
         {std::span<const std::uint8_t>{}, std::span<const std::uint8_t>(broken)}) {
        inputs.iconPng = icon;
        ::testing::internal::CaptureStderr();
        shell::ApplicationContext context =
            buildContext(inputs, testing::makeDirectoryAssets("/nonexistent"));
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(context.defaultWindowIcon.has_value());
        EXPECT_NE(warning.find(kIconWarning), std::string::npos) << warning;
        EXPECT_EQ(context.config.app.windows.size(), 1u);
    }
}

TEST(ApplicationContext, AConstantThatDoesNotParseStopsTheBuilder) {
    struct Bad {
        std::string_view devServer;
        std::string_view version;
    };
    // Each case spoils exactly one constant and keeps the other valid, so either constant alone
    // must stop the builder.
    for (auto [devServer, version] :
         {Bad{"localhost:5174", "1.0.0"}, Bad{kDevServerAddress, "1.0"}}) {
        ContextInputs inputs = compiledInInputs();
        inputs.devServerAddress = devServer;
        inputs.versionText = version;
        try {
            (void)buildContext(inputs, testing::makeDirectoryAssets("/nonexistent"));
            // ADD_FAILURE records the failure without leaving the loop, so the second case still
            // runs.
            ADD_FAILURE() << "built a context from " << devServer << " and " << version;
        } catch (const std::runtime_error& error) {
            // rfind with position 0 returns 0 only when the message begins with the prefix, so
            // this is a prefix test on the error text.
            EXPECT_EQ(
                std::string(error.what()).rfind("called `Result::unwrap()` on an `Err` value: ", 0),
                0u)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace velmora
