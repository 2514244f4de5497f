// Downloads: only the saves the top document asked for, each one its own WebKit download
// under the name the page gave, into a fresh file; the page hears how each one ended.
#include <glib/gstdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "backend.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/page_policy.hpp"
#include "velmora/shell/page_save.hpp"

namespace velmora::shell::gtk {

void startDownload(Window& window, const std::string& url, const std::string& name,
                   unsigned attempt);

namespace {

struct Save {
    Window* window;
    GObjectPtr<WebKitDownload> download;
    std::string url;
    std::string name;
    std::string folder;
    std::string path;  // the reserved file, once there is one
    bool told = false;
    unsigned attempt = 0;
    bool retrying = false;
};

// An object URL reaches the network process from the web process, while the download is asked
// for by this process: a large blob's registration can arrive after the download's request.
// Such a miss is tried again a few times before it counts.
constexpr unsigned kBlobAttempts = 8;

bool isBlobMiss(GError* error) {
    return error && g_strcmp0(g_quark_to_string(error->domain), "WebKitBlobResource") == 0;
}

std::string currentDownloadFolder() {
    return downloadFolderFrom(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Exactly one outcome for each save; later news of the same download is dropped.
void tell(Save& save, SaveOutcome outcome) {
    if (save.told) return;
    save.told = true;
    outcome.url = save.url;
    Window& window = *save.window;
    window.backend->probe([&] {
        return outcome.ok ? "{\"kind\":\"download-finished\",\"path\":" +
                                javascriptStringLiteral(save.path) + "}"
                          : "{\"kind\":\"download-failed\",\"error\":" +
                                javascriptStringLiteral(outcome.reason) + "}";
    });
    const char* address = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
    if (!address || !isLocalAddress(address)) return;
    webkit_web_view_evaluate_javascript(window.view, saveOutcomeScript(outcome).c_str(), -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void tellFailure(Save& save, SaveFailure failure) {
    tell(save, SaveOutcome{{}, false, {}, std::string(saveFailureReason(failure))});
}

gboolean onDecideDestination(WebKitDownload* download, gchar*, gpointer data) {
    auto* save = static_cast<Save*>(data);
    save->window->backend->guarded([&] {
        auto reserved = reserveDownloadFile(save->folder, save->name);
        if (auto* failure = std::get_if<SaveFailure>(&reserved)) {
            std::fprintf(stderr, "velmora-studio: no place in the download folder for \"%s\"\n",
                         save->name.c_str());
            tellFailure(*save, *failure);
            webkit_download_cancel(download);
            return;
        }
        save->path = std::get<std::string>(reserved);
        GCharPtr uri(g_filename_to_uri(save->path.c_str(), nullptr, nullptr));
        if (!uri) {
            tellFailure(*save, SaveFailure::nameRefused);
            webkit_download_cancel(download);
            return;
        }
        // Only the empty file reserved above is replaced.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri.get());
    });
    return TRUE;
}

SaveFailure failureOf(const Save& save, GError* error) {
    if (error && error->domain == WEBKIT_DOWNLOAD_ERROR) {
        if (error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) return SaveFailure::cancelled;
        if (error->code == WEBKIT_DOWNLOAD_ERROR_NETWORK) return SaveFailure::unreadable;
    }
    if (::access(save.folder.c_str(), W_OK) != 0) return saveFailureFromErrno(errno);
    // WebKit reports a full disk as a cancelled load, with nothing of the cause: the room left is
    // measured against the file's size.
    guint64 wanted = 0;
    if (WebKitURIResponse* response = webkit_download_get_response(save.download.get()))
        wanted = webkit_uri_response_get_content_length(response);
    struct statvfs room {};
    if (::statvfs(save.folder.c_str(), &room) == 0 &&
        lacksRoomFor(std::uint64_t{room.f_bavail} * room.f_frsize, wanted))
        return SaveFailure::diskFull;
    return SaveFailure::failed;
}

void onDownloadFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* save = static_cast<Save*>(data);
    save->window->backend->guarded([&] {
        std::fprintf(stderr, "velmora-studio: download failed: %s (%s %d)\n",
                     error ? error->message : "unknown error",
                     error ? g_quark_to_string(error->domain) : "", error ? error->code : 0);
        // Leave no empty or partial file behind under the reserved name.
        if (!save->path.empty()) g_unlink(save->path.c_str());
        if (isBlobMiss(error) && !save->told && save->attempt + 1 < kBlobAttempts) {
            save->retrying = true;
            return;
        }
        tellFailure(*save, failureOf(*save, error));
    });
}

// WebKit ends every download with this signal, after "failed" too.
void onDownloadFinished(WebKitDownload* download, gpointer data) {
    std::unique_ptr<Save> save(static_cast<Save*>(data));
    save->window->backend->guarded([&] {
        g_signal_handlers_disconnect_by_data(download, save.get());
        if (save->retrying) {
            struct Again {
                Window* window;
                std::string url, name;
                unsigned attempt;
            };
            auto* again = new Again{save->window, save->url, save->name, save->attempt + 1};
            g_timeout_add_full(
                G_PRIORITY_DEFAULT, 25u << again->attempt,
                [](gpointer data) -> gboolean {
                    std::unique_ptr<Again> retry(static_cast<Again*>(data));
                    retry->window->backend->guarded([&] {
                        startDownload(*retry->window, retry->url, retry->name, retry->attempt);
                    });
                    return G_SOURCE_REMOVE;
                },
                again, nullptr);
            return;
        }
        tell(*save, SaveOutcome{{}, true, baseName(save->path), {}});
    });
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        WebKitURIRequest* request = webkit_download_get_request(download);
        std::string address = request ? webkit_uri_request_get_uri(request) : "";
        auto pending = std::find_if(window->pendingSaves.begin(), window->pendingSaves.end(),
                                    [&](const auto& entry) { return entry.first == address; });
        if (pending == window->pendingSaves.end()) {
            // Not a save the page's own document asked for.
            webkit_download_cancel(download);
            return;
        }
        auto* save = new Save{window,
                              GObjectPtr<WebKitDownload>(WEBKIT_DOWNLOAD(g_object_ref(download))),
                              address,
                              pending->second.name,
                              currentDownloadFolder(),
                              {},
                              false,
                              pending->second.attempt,
                              false};
        window->pendingSaves.erase(pending);
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), save);
        g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), save);
        g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), save);
    });
}

}  // namespace

void watchDownloads(Window& window) {
    g_signal_connect(window.context.get(), "download-started", G_CALLBACK(onDownloadStarted),
                     &window);
}

void startDownload(Window& window, const std::string& url, const std::string& name,
                   unsigned attempt) {
    if (!window.view) return;
    window.pendingSaves.emplace_back(url, PendingSave{name, attempt});
    GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(window.view, url.c_str()));
    if (!download) {
        std::erase_if(window.pendingSaves, [&](const auto& entry) { return entry.first == url; });
        Save failed{&window, {}, url, name, {}, {}, false, attempt, false};
        tellFailure(failed, SaveFailure::failed);
    }
}

void startPageSave(Window& window, const std::string& url, const std::string& name) {
    // Each save is its own download, so that two started together both land.
    startDownload(window, url, name, 0);
}

}  // namespace velmora::shell::gtk
