// Command names are the shell's and the native plugin's own, underscores and all; default-set
// members are permission identifiers, dashes and all, in the order each plugin lists them.
#include <array>
#include <string_view>

#include "velmora/capabilities.hpp"

namespace velmora::capabilities {
namespace {

using namespace std::string_view_literals;

// Groups the nine default sets of the shell's plugins; it declares no command of its own.
// The order is the plugin's own, neither sorted nor the table's.
constexpr std::array<std::string_view, 0> coreCommands{};
// Unlike coreCommands, whose empty list needs its type written out, this and every later array
// deduce std::array<std::string_view, N> from the sv literals. Each member is a pluginName from
// manifests with ":default" added, e.g. "core:app" gives "core:app:default".
constexpr std::array coreDefault{
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv,
};

// Sorted alphabetically, unlike the default set after it, which keeps the plugin's own order.
constexpr std::array appCommands{
    "app_hide"sv,
    "app_show"sv,
    "bundle_type"sv,
    "default_window_icon"sv,
    "exit"sv,
    "fetch_data_store_identifiers"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_data_store"sv,
    "remove_listener"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
    "shell_version"sv,
    "supports_multiple_windows"sv,
    "version"sv,
};
// Each member is "allow-" plus a command above with dashes for underscores, e.g. shell_version
// gives allow-shell-version. Eight of the sixteen commands are covered; exit, app_hide and
// app_show are not.
constexpr std::array appDefault{
    "allow-version"sv,         "allow-name"sv,
    "allow-shell-version"sv,   "allow-identifier"sv,
    "allow-bundle-type"sv,     "allow-register-listener"sv,
    "allow-remove-listener"sv, "allow-supports-multiple-windows"sv,
};

constexpr std::array eventCommands{"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
// Covers all four event commands, in an order different from the command list.
constexpr std::array eventDefault{
    "allow-listen"sv,
    "allow-unlisten"sv,
    "allow-emit"sv,
    "allow-emit-to"sv,
};

constexpr std::array imageCommands{"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
// Covers all five image commands: allow-new first, then the others in command-list order.
constexpr std::array imageDefault{
    "allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv, "allow-rgba"sv, "allow-size"sv,
};

// Twenty-two commands, sorted alphabetically.
constexpr std::array menuCommands{
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};
// Each of the twenty-two menu commands appears here once, including both ending in _for_nsapp.
constexpr std::array menuDefault{
    "allow-new"sv,
    "allow-append"sv,
    "allow-prepend"sv,
    "allow-insert"sv,
    "allow-remove"sv,
    "allow-remove-at"sv,
    "allow-items"sv,
    "allow-get"sv,
    "allow-popup"sv,
    "allow-create-default"sv,
    "allow-set-as-app-menu"sv,
    "allow-set-as-window-menu"sv,
    "allow-text"sv,
    "allow-set-text"sv,
    "allow-is-enabled"sv,
    "allow-set-enabled"sv,
    "allow-set-accelerator"sv,
    "allow-set-as-windows-menu-for-nsapp"sv,
    "allow-set-as-help-menu-for-nsapp"sv,
    "allow-is-checked"sv,
    "allow-set-checked"sv,
    "allow-set-icon"sv,
};

constexpr std::array pathCommands{
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv,
};
// All eight path commands, led by the resolve ones rather than in alphabetical order.
constexpr std::array pathDefault{
    "allow-resolve-directory"sv, "allow-resolve"sv, "allow-normalize"sv, "allow-join"sv,
    "allow-dirname"sv,           "allow-extname"sv, "allow-basename"sv,  "allow-is-absolute"sv,
};

constexpr std::array resourcesCommands{"close"sv};
// One command with its one permission; the window plugin's own close is a separate command under
// core:window.
constexpr std::array resourcesDefault{"allow-close"sv};

constexpr std::array trayCommands{
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};
// All twelve tray commands, each once, in the plugin's order.
constexpr std::array trayDefault{
    "allow-new"sv,
    "allow-get-by-id"sv,
    "allow-remove-by-id"sv,
    "allow-set-icon"sv,
    "allow-set-menu"sv,
    "allow-set-tooltip"sv,
    "allow-set-title"sv,
    "allow-set-visible"sv,
    "allow-set-temp-dir-path"sv,
    "allow-set-icon-as-template"sv,
    "allow-set-icon-with-as-template"sv,
    "allow-set-show-menu-on-left-click"sv,
};

constexpr std::array webviewCommands{
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_position"sv,
    "webview_show"sv,
    "webview_size"sv,
};
// Only four of the eighteen webview commands: the listing, the position and size queries, and the
// devtools toggle. Creating, showing, hiding, closing and resizing webviews are in no default set
// written here.
constexpr std::array webviewDefault{
    "allow-get-all-webviews"sv,
    "allow-webview-position"sv,
    "allow-webview-size"sv,
    "allow-internal-toggle-devtools"sv,
};

// The longest command list; the default set below takes only a part of it.
constexpr std::array windowCommands{
    "activity_name"sv,
    "available_monitors"sv,
    "center"sv,
    "close"sv,
    "create"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "destroy"sv,
    "get_all_windows"sv,
    "hide"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "maximize"sv,
    "minimize"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "request_user_attention"sv,
    "scale_factor"sv,
    "scene_identifier"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_fullscreen_on_monitor"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "theme"sv,
    "title"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
// Window-state queries plus internal-toggle-maximize; no set_ command, and none of show, hide,
// close or create, is a member.
constexpr std::array windowDefault{
    "allow-get-all-windows"sv,    "allow-scale-factor"sv,
    "allow-inner-position"sv,     "allow-outer-position"sv,
    "allow-inner-size"sv,         "allow-outer-size"sv,
    "allow-is-fullscreen"sv,      "allow-is-minimized"sv,
    "allow-is-maximized"sv,       "allow-is-focused"sv,
    "allow-is-decorated"sv,       "allow-is-resizable"sv,
    "allow-is-maximizable"sv,     "allow-is-minimizable"sv,
    "allow-is-closable"sv,        "allow-is-visible"sv,
    "allow-is-enabled"sv,         "allow-title"sv,
    "allow-current-monitor"sv,    "allow-primary-monitor"sv,
    "allow-monitor-from-point"sv, "allow-available-monitors"sv,
    "allow-cursor-position"sv,    "allow-theme"sv,
    "allow-is-always-on-top"sv,   "allow-activity-name"sv,
    "allow-scene-identifier"sv,   "allow-internal-toggle-maximize"sv,
};

// Declared, and deliberately not granted: nothing grants its default set.
constexpr std::array logCommands{"log"sv};
constexpr std::array logDefault{"allow-log"sv};

// The command contract the front end speaks to our own plugin, in the plugin's own order.
constexpr std::array nativeCommands{
    "is_available"sv, "pdf_open"sv,   "pdf_render_page"sv, "pdf_close"sv,
    "share_file"sv,   "save_image"sv, "save_file"sv,
};
// The same seven names as nativeCommands, in the same order, each with the allow- prefix and
// dashes for underscores.
constexpr std::array nativeDefault{
    "allow-is-available"sv, "allow-pdf-open"sv,   "allow-pdf-render-page"sv, "allow-pdf-close"sv,
    "allow-share-file"sv,   "allow-save-image"sv, "allow-save-file"sv,
};

// The grouping "core" entry comes first, then the nine core: plugins alphabetically, then log and
// velmora-native. A pluginName joined with ":default" gives the set names that coreDefault and
// granted use.
constexpr std::array manifests{
    ManifestSource{"core", coreCommands, coreDefault},
    ManifestSource{"core:app", appCommands, appDefault},
    ManifestSource{"core:event", eventCommands, eventDefault},
    ManifestSource{"core:image", imageCommands, imageDefault},
    ManifestSource{"core:menu", menuCommands, menuDefault},
    ManifestSource{"core:path", pathCommands, pathDefault},
    ManifestSource{"core:resources", resourcesCommands, resourcesDefault},
    ManifestSource{"core:tray", trayCommands, trayDefault},
    ManifestSource{"core:webview", webviewCommands, webviewDefault},
    ManifestSource{"core:window", windowCommands, windowDefault},
    ManifestSource{"log", logCommands, logDefault},
    ManifestSource{"velmora-native", nativeCommands, nativeDefault},
};

// core:default is the grouping entry whose members are the nine core default sets, and
// velmora-native:default covers all seven native commands.
constexpr std::array granted{"core:default"sv, "velmora-native:default"sv};

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole run;
// grantedSets below does the same.
std::span<const ManifestSource> applicationManifests() { return manifests; }

std::span<const std::string_view> grantedSets() { return granted; }

}  // namespace velmora::capabilities
