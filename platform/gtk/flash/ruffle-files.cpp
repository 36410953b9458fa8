#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/ruffle-files.h"

#include <sys/stat.h>

#include <optional>

#include "flash/sandbox.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/responses.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {
namespace {

using platform::text::endsWithNoCase;
using ::zelmora::flash::isInside;

// Past this a file put in Ruffle's folder is streamed, not read whole.
constexpr off_t kMostReadWhole = off_t{64} << 20;

}  // namespace

void RuffleFiles::serve(const SchemeRequest& r) {
  WebKitURISchemeRequest* request = r.request;
  std::string_view encodedPath = r.path;
  std::string name = unescape(encodedPath);
  auto real = resolved(s_.ruffleDir + name);
  if (!real && endsWithNoCase(name, ".wasm")) {
    serveInflated(request, name);
    return;
  }
  if (!real || !isInside(*real, s_.ruffleDir) || !isRegularFile(*real)) {
    finishNotFound(request);
    return;
  }
  g_debug("flash: serving Ruffle's %s", name.c_str() + 1);
  s_.lookAtMediaRegistry();
  // Read whole: the engine takes a memory stream's 8 KB pieces as they come, where a file's
  // each cost a hop to a worker thread. Ruffle's files are at most 15 MB; anything far
  // bigger put in its folder is streamed as before.
  struct stat info {};
  gchar* data = nullptr;
  gsize size = 0;
  if (stat(real->c_str(), &info) != 0 || info.st_size > kMostReadWhole ||
      !g_file_get_contents(real->c_str(), &data, &size, nullptr)) {
    finishFile(request, *real, "*");
    return;
  }
  GObjectPtr<GInputStream> stream = streamTaking(data, size);
  finish(request, 200, contentTypeFor(*real), stream.get(), static_cast<gint64>(size), "*");
}

void RuffleFiles::serveInflated(WebKitURISchemeRequest* request, const std::string& name) {
  auto real = resolved(s_.ruffleDir + name + ".gz");
  gchar* data = nullptr;
  gsize size = 0;
  if (!real || !isInside(*real, s_.ruffleDir) || !isRegularFile(*real) ||
      !g_file_get_contents(real->c_str(), &data, &size, nullptr)) {
    finishNotFound(request);
    return;
  }
  g_debug("flash: serving Ruffle's %s, inflated from its gzip copy", name.c_str() + 1);
  s_.lookAtMediaRegistry();
  GObjectPtr<GInputStream> gz = streamTaking(data, size);
  GObjectPtr<GZlibDecompressor> inflate(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
  GObjectPtr<GInputStream> stream(
      g_converter_input_stream_new(gz.get(), G_CONVERTER(inflate.get())));
  finish(request, 200, "application/wasm", stream.get(), -1, "*");
}

}  // namespace zelmora::gtk::flash
