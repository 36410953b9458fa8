#pragma once
// How the internal schemes answer: a file, a text, an error page, and who asked.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::flash {

// The page that says why a movie cannot play, naming the address as people read it.
std::string errorPage(std::string_view reason, std::string_view address);

// The content type of a file the schemes serve, by its name.
const char* contentTypeFor(std::string_view path);

// Answers a request; headers may carry Access-Control-Allow-Origin and a page's policy.
void finish(WebKitURISchemeRequest* request, int status, const char* contentType,
            GInputStream* stream, gint64 length, const char* allowOrigin,
            const char* policy = nullptr);

// A stream over memory g_malloc gave (g_file_get_contents); the stream takes it.
GObjectPtr<GInputStream> streamTaking(gchar* data, gsize size);

void finishText(WebKitURISchemeRequest* request, int status, const char* contentType,
                const std::string& body, const char* allowOrigin = nullptr,
                const char* policy = nullptr);

// 404 with the error page; address is what the page says it could not find (a refused request
// is told nothing of it).
void finishNotFound(WebKitURISchemeRequest* request, const std::string& address = {});

// A file of the program's own (Ruffle's, the player page's), streamed.
void finishFile(WebKitURISchemeRequest* request, const std::string& real, const char* allowOrigin);

// A local file the rules allowed, resolved: served from the very file that was checked, so a
// link swapped meanwhile changes nothing. As a movie it must begin like one.
void finishCheckedFile(WebKitURISchemeRequest* request, const std::string& real, bool asMovie,
                       const char* allowOrigin);

// 413: a movie over the fetcher's limit.
void finishTooBig(WebKitURISchemeRequest* request, const std::string& address);

// 409: the player page shows the user's stop and tries no other start.
void finishStopped(WebKitURISchemeRequest* request, const std::string& address);

// The Origin header of a request, empty when it has none (navigations and frames carry none).
std::string requestOrigin(WebKitURISchemeRequest* request);

// The address a view shows (empty for none), and the one of the view a request comes from.
std::string viewUriOf(WebKitWebView* view);
std::string viewUri(WebKitURISchemeRequest* request);

}  // namespace zelmora::gtk::flash
