// The application context as the shell consumes it: configuration, package information, the
// window icon, the command authority and the asset source. Plain data; no GTK in here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velmora/shell/parsers.hpp"

namespace velmora::shell {

/// Who sends a command: the parsed origin of the calling page and the labels around it.
struct Caller {
    std::string scheme;
    std::string host;
    std::string windowLabel;
    std::string webviewLabel;
};

/// Decides whether a page may invoke a plugin command.
class CommandAuthority {
public:
    virtual ~CommandAuthority() = default;
    virtual bool admits(std::string_view key, const Caller& caller) const = 0;
};

/// The answer to one request on the local origin.
struct AssetReply {
    int status = 500;
    std::string mimeType;
    std::vector<std::uint8_t> body;
};

/// Serves the front end; `requestPath` is the raw path of the address, query and fragment included.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    virtual AssetReply serve(std::string_view requestPath) const = 0;
};

struct RgbaImage {
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows packed
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { standard, fluentOverlay };
enum class BackgroundThrottling { disabled, suspend, throttle };

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const Color&) const = default;
};

struct WindowEffects {
    std::vector<std::string> effects;
    bool operator==(const WindowEffects&) const = default;
};

/// A page address: a path inside the application, or an external URL.
struct WindowUrl {
    bool external = false;
    std::string value = "index.html";
    bool operator==(const WindowUrl&) const = default;
};

inline constexpr std::string_view kShellName = "shell";
inline constexpr std::string_view kShellDefaultTitle = "shell app";

/// The shell's window record. Member initialisers are the shell's defaults, in its own order.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    WindowUrl url;
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<std::variant<bool, LogicalSize>> preventOverflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = std::string(kShellDefaultTitle);
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    bool noRedirectionBitmap = false;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::visible;
    std::optional<LogicalPosition> trafficLightPosition;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<WindowEffects> windowEffects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    std::optional<bool> devtools;
    std::optional<Color> backgroundColor;
    std::optional<BackgroundThrottling> backgroundThrottling;
    bool javascriptDisabled = false;
    bool allowLinkPreview = true;
    bool disableInputAccessoryView = false;
    std::optional<std::string> dataDirectory;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;
    bool limitNavigationsToAppBoundDomains = false;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
    bool generalAutofillEnabled = true;

    bool operator==(const WindowConfig&) const = default;
};

struct SecurityConfig {
    std::optional<std::string> contentSecurityPolicy;
};

struct AppConfig {
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    bool trayIcon = false;
};

struct BuildConfig {
    std::optional<Url> devUrl;
    std::optional<std::string> frontendDist;
};

struct BundleConfig {
    std::vector<std::string> icons;
};

struct Config {
    std::optional<std::string> productName;
    std::optional<std::string> version;
    std::string identifier;
    AppConfig app;
    BuildConfig build;
    BundleConfig bundle;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view packageName;
};

/// Everything the shell is built from; moved whole into the build step.
struct ApplicationContext {
    Config config;
    PackageInfo packageInfo;
    std::optional<std::vector<std::uint8_t>> spareBuffer;
    std::optional<RgbaImage> defaultWindowIcon;
    std::unique_ptr<CommandAuthority> authority;
    std::unique_ptr<AssetSource> assets;
    std::optional<std::vector<std::string_view>> pageScripts;
};

}  // namespace velmora::shell
