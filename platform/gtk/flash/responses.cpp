// Turns the outcome of a scheme request into a WebKit response. Texts and files alike end in
// finish(), which gathers the type, the caching rule and the optional origin and policy into one
// set of headers. Refusals are texts made by errorPage(). A program file is streamed by its path,
// while a checked file is opened, examined and reopened through its descriptor before any of it is
// sent. Nothing is kept between requests.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/responses.h"

#include <libsoup/soup.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flash/movie-file.h"
#include "platform/address.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/glib-handles.h"
#include "platform/html.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {

namespace rules = ::zelmora::flash;
using platform::text::endsWithNoCase;

std::string errorPage(std::string_view reason, std::string_view address) {
  std::string page =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<title>无法播放 Flash 动画</title><style>"
      "html,body{margin:0;height:100%;background:#000;color:#eee;"
      "font:16px 'Noto Sans CJK SC',sans-serif}"
      "main{position:absolute;top:40%;left:0;right:0;text-align:center;padding:0 2em}"
      "h1{font-size:22px;font-weight:normal}p{color:#aaa;word-break:break-all}"
      "</style></head><body><main id=\"zelmora-flash-error\"><h1>无法播放这个 Flash 动画</h1><p>";
  // Both texts are escaped, so a < in an address opens no tag. The address is made readable first,
  // since the escaping must cover the text as shown.
  page += platform::escapeHtml(reason);
  page += "</p><p>";
  page += platform::escapeHtml(platform::displayAddress(address));
  page += "</p></main></body></html>";
  return page;
}

const char* contentTypeFor(std::string_view path) {
  // Only the end of the name counts, in either case of letters: ruffle.js.map is JSON, not a
  // script. Other names get the plain binary type, and nosniff in finish() keeps the engine from
  // guessing.
  if (endsWithNoCase(path, ".wasm")) return "application/wasm";
  if (endsWithNoCase(path, ".js")) return "text/javascript";
  if (endsWithNoCase(path, ".map") || endsWithNoCase(path, ".json")) return "application/json";
  if (endsWithNoCase(path, ".html")) return "text/html";
  if (endsWithNoCase(path, ".css")) return "text/css";
  if (endsWithNoCase(path, ".swf")) return "application/x-shockwave-flash";
  return "application/octet-stream";
}

// Answers a request; headers may carry Access-Control-Allow-Origin and a page's policy.
void finish(WebKitURISchemeRequest* request, int status, const char* contentType,
            GInputStream* stream, gint64 length, const char* allowOrigin, const char* policy) {
  // The response takes its own reference to the stream, so the caller may drop its handle on
  // return. A length of -1 means the size is not known.
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace what set_content_type() gave, so the type goes in them too.
  soup_message_headers_append(headers, "Content-Type", contentType);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (allowOrigin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowOrigin);
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A stream over memory g_malloc gave (g_file_get_contents); the stream takes it.
GObjectPtr<GInputStream> streamTaking(gchar* data, gsize size) {
  // The bytes free data with g_free when their last reference goes. The stream holds one, so the
  // unref below leaves the memory to it.
  GBytes* bytes = g_bytes_new_take(data, size);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return stream;
}

void finishText(WebKitURISchemeRequest* request, int status, const char* contentType,
                const std::string& body, const char* allowOrigin, const char* policy) {
  // g_bytes_new copies the body: the engine may read the stream after the caller's string is gone,
  // as with the temporary page finishNotFound() passes.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  finish(request, status, contentType, stream.get(), static_cast<gint64>(body.size()), allowOrigin,
         policy);
}

// address is what the page says it could not find; a refused request is told nothing of it.
void finishNotFound(WebKitURISchemeRequest* request, const std::string& address) {
  // The page needs nothing but its inline style, so the policy blocks other loads and lets no page
  // frame it.
  finishText(request, 404, "text/html", errorPage("找不到这个文件，或者不允许打开它。", address),
             nullptr, "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
}

void finishFile(WebKitURISchemeRequest* request, const std::string& real, const char* allowOrigin) {
  GObjectPtr<GFile> file(g_file_new_for_path(real.c_str()));
  GError* raw = nullptr;
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!stream) {
    g_debug("flash: %s cannot be read: %s", real.c_str(), error ? error->message : "");
    finishNotFound(request);
    return;
  }
  GObjectPtr<GFileInfo> info(g_file_input_stream_query_info(
      stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
  gint64 size = info ? g_file_info_get_size(info.get()) : -1;
  finish(request, 200, contentTypeFor(real), G_INPUT_STREAM(stream.get()), size, allowOrigin);
}

// A local file the rules allowed, resolved: served from the very file that was checked, so a
// link swapped meanwhile changes nothing. As a movie it must begin like one.
void finishCheckedFile(WebKitURISchemeRequest* request, const std::string& real, bool asMovie,
                       const char* allowOrigin) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a pipe by now; S_ISREG then
  // refuses it.
  int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  bool fine = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::string opened = "/proc/self/fd/" + std::to_string(fd);
  // The link in /proc names the file that is really open. If a folder on the way became a link
  // after the check, that name differs from real and the file is refused.
  if (fine) fine = resolved(opened) == real;
  if (fine && asMovie) {
    char head[3] = {};
    // A file of under three bytes fails here. head has no closing zero, so the view is given its
    // length.
    fine = pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           rules::hasSwfSignature(std::string_view(head, sizeof head));
  }
  GObjectPtr<GFileInputStream> stream;
  if (fine) {
    GObjectPtr<GFile> file(g_file_new_for_path(opened.c_str()));
    // Opening the /proc name reaches the file already open, not whatever the path names now. It
    // must come before the close below, which gives the number up.
    stream.reset(g_file_read(file.get(), nullptr, nullptr));
  }
  if (fd >= 0) close(fd);
  if (!stream) {
    g_debug("flash: refused %s: %s", real.c_str(), asMovie ? "not a movie" : "not a file");
    finishNotFound(request);
    return;
  }
  finish(request, 200, contentTypeFor(real), G_INPUT_STREAM(stream.get()),
         static_cast<gint64>(info.st_size), allowOrigin);
}

void finishTooBig(WebKitURISchemeRequest* request, const std::string& address) {
  finishText(request, 413, "text/html", errorPage("这个文件太大了，不能播放。", address));
}

// 409: the player page shows the user's stop and tries no other start.
void finishStopped(WebKitURISchemeRequest* request, const std::string& address) {
  finishText(request, 409, "text/html", errorPage("已停止下载这个动画。", address));
}

std::string requestOrigin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin ? origin : "";
}

std::string viewUriOf(WebKitWebView* view) {
  // A view that has loaded nothing has a null address, given back as empty.
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

std::string viewUri(WebKitURISchemeRequest* request) {
  return viewUriOf(webkit_uri_scheme_request_get_web_view(request));
}

}  // namespace zelmora::gtk::flash
