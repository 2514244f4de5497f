// The window and the web view's settings.
#include <gtk/gtk.h>

#include "backend.hpp"

namespace velmora::shell::gtk {

void applyIcon(GtkWindow* widget, const RgbaImage& icon) {
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return;
    GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    gtk_window_set_icon(widget, pixbuf.get());
}

void applyWindowSettings(GtkWindow* widget, const WindowConfig& config) {
    gtk_window_set_title(widget, config.title.c_str());
    gtk_window_set_default_size(widget, static_cast<int>(config.width),
                                static_cast<int>(config.height));
    GdkGeometry geometry{};
    int hints = 0;
    if (config.minWidth || config.minHeight) {
        geometry.min_width = static_cast<int>(config.minWidth.value_or(0));
        geometry.min_height = static_cast<int>(config.minHeight.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.maxWidth || config.maxHeight) {
        geometry.max_width = static_cast<int>(config.maxWidth.value_or(G_MAXINT16));
        geometry.max_height = static_cast<int>(config.maxHeight.value_or(G_MAXINT16));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints)
        gtk_window_set_geometry_hints(widget, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    gtk_window_set_resizable(widget, config.resizable);
    gtk_window_set_decorated(widget, config.decorations);
    gtk_window_set_deletable(widget, config.closable);
    gtk_window_set_accept_focus(widget, config.focusable);
    gtk_window_set_focus_on_map(widget, config.focus);
    gtk_window_set_keep_above(widget, config.alwaysOnTop);
    gtk_window_set_keep_below(widget, config.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(widget, config.skipTaskbar);
    if (config.visibleOnAllWorkspaces) gtk_window_stick(widget);
    if (config.center) gtk_window_set_position(widget, GTK_WIN_POS_CENTER);
    if (config.x && config.y)
        gtk_window_move(widget, static_cast<int>(*config.x), static_cast<int>(*config.y));
    if (config.maximized) gtk_window_maximize(widget);
    if (config.fullscreen) gtk_window_fullscreen(widget);
}

void applyWebViewSettings(WebKitWebView* view, const WindowConfig& config, bool probing) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // No inspector, whatever the window's configuration asks: it would read and run script in
    // the open document.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Nothing that talks to other machines on its own: peer connections, the camera and
    // microphone, and names looked up ahead of a click (set by name: its setter is marked as
    // going away, while the property still switches the look-ahead).
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    g_object_set(settings, "enable-dns-prefetching", FALSE, nullptr);
    webkit_settings_set_enable_javascript(settings, !config.javascriptDisabled);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, probing);
    // Without a compositing manager (a bare X server, a plain window manager) WebKit's
    // accelerated compositing stops showing new frames once another window, the file chooser
    // above all, has covered the view: the page, its boxes or both stay undrawn for seconds.
    // Drawing in software there shows every frame; a composited desktop keeps the accelerated
    // path.
    if (!gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(view))))
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (config.userAgent) webkit_settings_set_user_agent(settings, config.userAgent->c_str());
    if (config.backgroundColor) {
        GdkRGBA color{config.backgroundColor->red / 255.0, config.backgroundColor->green / 255.0,
                      config.backgroundColor->blue / 255.0, config.backgroundColor->alpha / 255.0};
        webkit_web_view_set_background_color(view, &color);
    }
}

}  // namespace velmora::shell::gtk
