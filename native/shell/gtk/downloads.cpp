// Downloads: only the saves the top document asked for, each one its own WebKit download
// written to a hidden partial file and moved to the name the page gave only once it is whole;
// the page hears how each one ended. The partial files a killed program left are swept away at
// start and before each save.

#include <algorithm>
#include <cstdio>

#include "backend.hpp"
#include "signal.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/page_policy.hpp"
#include "velmora/shell/page_save.hpp"
#include "velmora/shell/partial_sweep.hpp"

namespace velmora::shell::gtk {

// Declared ahead because downloadFinished schedules retries through it. Each call records a
// pending save and then asks the view for a new WebKit download.
void startDownload(Window& window, const std::string& url, const std::string& name,
                   unsigned attempt);

namespace {

// One record per WebKit download. The four signal handlers each hold a shared_ptr to it, so it
// lives exactly as long as they stay connected. told makes sure the page hears one outcome. failed
// stops "finished" from landing a file after "failed". retryInMs turns "finished" into a new
// attempt.
struct Save {
    Window* window = nullptr;
    std::string url{};
    std::string name{};
    std::string folder{};
    std::optional<PartialSave> partial{};  // the file being written, once there is one
    std::string path{};                    // where it landed
    // Starts at 0 for the page's own request and grows by one with each retry; saveRetryDelayMs
    // reads it to decide whether another try follows.
    unsigned attempt = 0;
    bool told = false;
    bool failed = false;
    std::optional<unsigned> retryInMs{};  // set when the failure is to be tried again
    // The ids of the four handlers, disconnected together in downloadFinished.
    std::vector<gulong> handlers{};
};

// A null error counts as other. The blob domain is matched by its registered name rather than by a
// quark constant. Only the cancelled and network codes of WebKit's download domain get their own
// faults; everything else is other.
DownloadFault faultOf(const GError* error) {
    if (!error) return DownloadFault::other;
    if (g_strcmp0(g_quark_to_string(error->domain), "WebKitBlobResource") == 0)
        return DownloadFault::blobMissing;
    if (error->domain == WEBKIT_DOWNLOAD_ERROR) {
        if (error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
            return DownloadFault::cancelledByUser;
        if (error->code == WEBKIT_DOWNLOAD_ERROR_NETWORK) return DownloadFault::network;
    }
    return DownloadFault::other;
}

// Read again on every call, so each save goes to the download directory as it is at that moment,
// with the home directory given as the fallback.
std::string currentDownloadFolder() {
    return downloadFolderFrom(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
}

// Everything after the last slash, or the whole text if there is none. For example,
// "/home/a/Downloads/x.txt" gives "x.txt" and "/dir/" gives "".
std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Exactly one outcome for each save; later news of the same download is dropped.
void tell(Save& save, SaveOutcome outcome) {
    // A second report is possible, for example a tellFailure after the page has already been told
    // a refused reservation, and it stops here.
    if (save.told) return;
    save.told = true;
    // Callers leave url empty; it is always filled from the record.
    outcome.url = save.url;
    Window& window = *save.window;
    window.backend->probe([&] {
        return outcome.ok ? "{\"kind\":\"download-finished\",\"path\":" +
                                javascriptStringLiteral(save.path) + "}"
                          : "{\"kind\":\"download-failed\",\"error\":" +
                                javascriptStringLiteral(outcome.reason) + "}";
    });
    // The probe hears every outcome. The page hears it only while the view exists and still shows
    // a local address, so a view that was closed or left the front end is not scripted.
    const char* address = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
    if (!address || !isLocalAddress(address)) return;
    webkit_web_view_evaluate_javascript(window.view, saveOutcomeScript(outcome).c_str(), -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void tellFailure(Save& save, SaveFailure failure) {
    tell(save, SaveOutcome{{}, false, {}, std::string(saveFailureReason(failure))});
}

// Stale partial files are swept before each reservation. If the reservation fails, the page is
// told first, so the cancel's own failed and finished signals only find the outcome already given.
void decideDestination(Save& save, WebKitDownload* download) {
    sweepPartialFiles(save.folder);
    auto reserved = reservePartialFile(save.folder, save.name);
    if (auto* failure = std::get_if<SaveFailure>(&reserved)) {
        std::fprintf(stderr, "velmora-studio: no place in the download folder for \"%s\"\n",
                     save.name.c_str());
        tellFailure(save, *failure);
        webkit_download_cancel(download);
        return;
    }
    save.partial = std::get<PartialSave>(std::move(reserved));
    // A path that cannot become a file URI is reported as a refused name, and the download is
    // cancelled.
    GCharPtr uri(g_filename_to_uri(save.partial->path.c_str(), nullptr, nullptr));
    if (!uri) {
        tellFailure(save, SaveFailure::nameRefused);
        webkit_download_cancel(download);
        return;
    }
    // Only the empty partial file reserved above is replaced.
    webkit_download_set_allow_overwrite(download, TRUE);
    // Set inside the handler, which returns TRUE, so WebKit uses this destination rather than
    // choosing its own.
    webkit_download_set_destination(download, uri.get());
}

// Marks the record failed and removes any partial file. Whether to retry is decided here, but the
// retry itself is only started from "finished", which follows.
void downloadFailed(Save& save, WebKitDownload* download, const GError* error) {
    std::fprintf(stderr, "velmora-studio: download failed: %s (%s %d)\n",
                 error ? error->message : "unknown error",
                 error ? g_quark_to_string(error->domain) : "", error ? error->code : 0);
    save.failed = true;
    if (save.partial) discardPartialFile(*save.partial);
    const DownloadFault fault = faultOf(error);
    // Once the page has been told, for example after a cancel at decideDestination, no retry is
    // planned, and the tellFailure below is dropped by tell.
    if (!save.told) save.retryInMs = saveRetryDelayMs(fault, save.attempt);
    if (save.retryInMs) return;
    // Stays 0 when there is no response; the folder check then has no size to compare.
    guint64 wanted = 0;
    if (WebKitURIResponse* response = webkit_download_get_response(download))
        wanted = webkit_uri_response_get_content_length(response);
    tellFailure(save, saveFailureOf(fault, folderStateOf(save.folder, wanted)));
}

// WebKit ends every download with "finished", after "failed" too.
void downloadFinished(const std::shared_ptr<Save>& save, WebKitDownload* download) {
    // The handlers go, and the record with them once this one returns.
    for (gulong handler : save->handlers) g_signal_handler_disconnect(download, handler);
    // Each handler's lambda held a reference. The caller's shared_ptr keeps the record alive only
    // until this function returns.
    save->handlers.clear();
    if (save->retryInMs) {
        Window* window = save->window;
        // url and name are copied into the callback, because the record is gone by the time it
        // runs. The window is captured by pointer, since window records last until the process
        // ends.
        runLater(*window->backend, *save->retryInMs,
                 [window, url = save->url, name = save->name, attempt = save->attempt + 1] {
                     startDownload(*window, url, name, attempt);
                 });
        return;
    }
    // A failure that is not retried has already been reported in downloadFailed.
    if (save->failed) return;
    // "finished" arrived without a destination ever being reserved, so there is nothing to land.
    if (!save->partial) {
        tellFailure(*save, SaveFailure::failed);
        return;
    }
    // The whole file is moved from its partial name to the name the page gave, and the call yields
    // the final path or a failure.
    auto landed = landPartialFile(*save->partial);
    if (auto* failure = std::get_if<SaveFailure>(&landed)) {
        std::fprintf(stderr, "velmora-studio: the finished download could not take its name\n");
        tellFailure(*save, *failure);
        return;
    }
    save->path = std::get<std::string>(landed);
    // The page gets only the file's base name; the full path goes to the probe line in tell.
    tell(*save, SaveOutcome{{}, true, baseName(save->path), {}});
}

// A download is matched to a pending save by the exact request URI, taking the first matching
// entry. Anything else that reaches this context, such as a navigation, is cancelled.
void downloadStarted(Window& window, WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    std::string address = request ? webkit_uri_request_get_uri(request) : "";
    auto pending = std::find_if(window.pendingSaves.begin(), window.pendingSaves.end(),
                                [&](const auto& entry) { return entry.first == address; });
    if (pending == window.pendingSaves.end()) {
        // Not a save the page's own document asked for.
        webkit_download_cancel(download);
        return;
    }
    auto save = std::make_shared<Save>(Save{.window = &window,
                                            .url = address,
                                            .name = pending->second.name,
                                            .folder = currentDownloadFolder(),
                                            .attempt = pending->second.attempt});
    // Erased so that each pending entry claims a single download. Two saves of the same URL are
    // then paired with downloads in the order they were recorded.
    window.pendingSaves.erase(pending);
    GtkBackend& backend = *window.backend;
    save->handlers = {
        connectSignal<gboolean(WebKitDownload*, gchar*)>(backend, download, "decide-destination",
                                                         [save](WebKitDownload* download, gchar*) {
                                                             decideDestination(*save, download);
                                                             return TRUE;
                                                         },
                                                         {TRUE}),
        // WebKit writes a file of its own under the partial name, in place of the one reserved.
        connectSignal<void(WebKitDownload*, gchar*)>(backend, download, "created-destination",
                                                     [save](WebKitDownload*, gchar*) {
                                                         if (save->partial)
                                                             holdPartialFile(*save->partial);
                                                     }),
        connectSignal<void(WebKitDownload*, GError*)>(
            backend, download, "failed",
            [save](WebKitDownload* download, GError* error) {
                downloadFailed(*save, download, error);
            }),
        connectSignal<void(WebKitDownload*)>(
            backend, download, "finished",
            [save](WebKitDownload* download) { downloadFinished(save, download); }),
    };
}

}  // namespace

// The sweep runs once at start. The signal is on the web context, so every download the context
// begins passes through downloadStarted.
void watchDownloads(Window& window) {
    sweepPartialFiles(currentDownloadFolder());
    connectSignal<void(WebKitWebContext*, WebKitDownload*)>(
        *window.backend, window.context.get(), "download-started",
        [&window](WebKitWebContext*, WebKitDownload* download) {
            downloadStarted(window, download);
        });
}

void startDownload(Window& window, const std::string& url, const std::string& name,
                   unsigned attempt) {
    // With no view, for example after the window closed, a scheduled retry does nothing and the
    // page hears nothing more.
    if (!window.view) return;
    // Recorded before the download is requested, so the entry is already there whenever
    // download-started arrives.
    window.pendingSaves.emplace_back(url, PendingSave{name, attempt});
    GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(window.view, url.c_str()));
    if (!download) {
        std::erase_if(window.pendingSaves, [&](const auto& entry) { return entry.first == url; });
        // A temporary record with no handlers, made only so that tell can report the failure the
        // usual way.
        Save failed{.window = &window, .url = url, .name = name, .attempt = attempt};
        tellFailure(failed, SaveFailure::failed);
    }
}

void startPageSave(Window& window, const std::string& url, const std::string& name) {
    // Each save is its own download, so that two started together both land.
    startDownload(window, url, name, 0);
}

}  // namespace velmora::shell::gtk
