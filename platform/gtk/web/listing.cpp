/*
 * Builds the HTML page that stands in for a local folder. folderListingHtml drives it: readFolder
 * collects raw names and kinds, sortEntries orders and trims them, readDetails fills in size and
 * date for what is left, and listingHtml turns the result into markup. Names stay as the bytes
 * found on disk throughout, because paths and links are built from them; shownName makes the
 * readable form only for sorting and display. No state is kept between calls except the GBK codec,
 * which is built on first use.
 */
#include "platform/gtk/web/listing.h"

#include <dirent.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/gtk/glib-handles.h"
#include "platform/posix/iconv-codec.h"

namespace zelmora::gtk::web {
namespace {

// Names and paths go through GLib's markup escape (it writes ' as &apos;).
std::string escaped(const std::string& text) {
  // The one escape serves both element text and the double-quoted href, since it covers quotes as
  // well as &, < and >.
  GCharPtr out(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return out ? out.get() : std::string();
}

// A name as people read it: bytes that are not UTF-8 are read as GBK (what a zip from Chinese
// Windows leaves), and what is neither becomes replacement characters.
std::string shownName(const std::string& name) {
  // Validity is tested on the whole name, so a single bad byte sends all of it through the codec.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    static const posix::IconvCodec codec;
    return codec.decode(name);
  }
  GCharPtr shown(g_filename_display_name(name.c_str()));
  return shown ? shown.get() : name;
}

// Local time to the minute, as in "2024-03-05 14:07": 16 characters, well within the buffer. Zero
// or a negative time gives an empty cell, as does a failed conversion.
std::string dateText(long long seconds) {
  if (seconds <= 0) return "";
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return "";
  char out[32];
  return std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &local) ? out : "";
}

// The returned words must match the a.folder, a.movie and other selectors in kStyle, or the row
// loses its icon. They go into the page unescaped, so they must stay plain constants.
const char* kindClass(EntryKind kind) {
  switch (kind) {
    case EntryKind::Folder: return "folder";
    case EntryKind::Shortcut: return "shortcut";
    case EntryKind::Movie: return "movie";
    case EntryKind::Page: return "page";
    case EntryKind::Picture: return "picture";
    case EntryKind::Other: break;
  }
  return "other";
}

// Icons drawn for 16 by 16 pixels, none in the links' blue.
constexpr char kStyle[] = R"(
html { background: #fff; color: #222; font: 13px "Noto Sans CJK SC", "Noto Sans", sans-serif; }
body { margin: 6px 4px; }
.where { color: #666; margin: 0 2px 6px; overflow-wrap: anywhere; }
table { border-collapse: collapse; width: 100%; table-layout: auto; }
th { text-align: left; font-weight: normal; color: #666; border-bottom: 1px solid #ddd; padding: 2px 4px; white-space: nowrap; }
td { padding: 2px 4px; vertical-align: top; }
td.n { width: 100%; }
td.s, td.d, th.s, th.d { white-space: nowrap; color: #555; }
td.s, th.s { text-align: right; }
a, a:visited { color: #0000ee; text-decoration: none; display: block; padding-left: 20px; min-height: 16px;
  background-repeat: no-repeat; background-position: 0 1px; overflow-wrap: anywhere; word-break: break-word; }
a:hover { text-decoration: underline; }
.empty, .error, .more { color: #666; padding: 6px 2px; }
.error { color: #a33; }
@media (max-width: 480px) { th.s, th.d, td.s, td.d, .where { display: none; } }
a.folder { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Cpath d='M1 3h5l2 2h7v9H1z' fill='%23e8b730' stroke='%23a77b12'/%3E%3C/svg%3E"); }
a.shortcut { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Crect x='1.5' y='1.5' width='13' height='13' fill='%23fff' stroke='%23777'/%3E%3Cpath d='M5 11l5-5M6 5h5v5' stroke='%232e9d4a' stroke-width='2' fill='none'/%3E%3C/svg%3E"); }
a.movie { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Crect x='1' y='2' width='14' height='12' rx='2' fill='%23d9473b'/%3E%3Cpath d='M6 5l5 3-5 3z' fill='%23fff'/%3E%3C/svg%3E"); }
a.page { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Cpath d='M3 1.5h7l3 3v10H3z' fill='%23fff' stroke='%23777'/%3E%3Cpath d='M5 7h6M5 9h6M5 11h6' stroke='%23e07b20'/%3E%3C/svg%3E"); }
a.picture { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Crect x='1.5' y='2.5' width='13' height='11' fill='%23fff' stroke='%23777'/%3E%3Cpath d='M2 13l4-5 3 3 2-2 3 4z' fill='%233fa06a'/%3E%3Ccircle cx='11' cy='6' r='1.5' fill='%23e8b730'/%3E%3C/svg%3E"); }
a.other { background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E%3Cpath d='M3 1.5h7l3 3v10H3z' fill='%23f4f4f4' stroke='%23888'/%3E%3C/svg%3E"); }
)";

}  // namespace

void sortEntries(std::vector<FolderEntry>& entries, std::size_t keep) {
  webview::orderEntries(
      entries,
      [](const std::string& name) {
        // The key comes from the decoded name, so a GBK name sorts where its displayed text
        // belongs and not by its raw bytes.
        std::string shown = shownName(name);
        GCharPtr key(g_utf8_collate_key(shown.c_str(), static_cast<gssize>(shown.size())));
        return key ? std::string(key.get()) : shown;
      },
      keep);
}

// Old entries are dropped even when the read fails; error is written only on failure.
bool readFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error) {
  entries.clear();
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) {
    // errno still holds opendir's result here; a library call put in between could overwrite it.
    error = errno == ENOENT                     ? "文件夹不存在。"
            : errno == EACCES || errno == EPERM ? "没有读取它的权限。"
            : errno == ENOTDIR                  ? "这不是一个文件夹。"
                               : std::string("系统报告：") + g_strerror(errno);
    return false;
  }
  // The entry's type from the folder itself: a stat for each of 100,000 names would cost more
  // than the rest of the listing. Only links and file systems that give no type are looked up.
  while (const dirent* d = readdir(dir.get())) {
    // Copied because the next readdir may reuse the record.
    const std::string name = d->d_name;
    if (name == "." || name == ".." || isHiddenName(name)) continue;
    FolderEntry e;
    e.name = name;
    bool folder = d->d_type == DT_DIR;
    // Only these two types are settled without a stat. Sockets and devices also take the slower
    // path, along with links and DT_UNKNOWN.
    bool known = d->d_type == DT_DIR || d->d_type == DT_REG;
    if (!known) {
      GCharPtr child(g_build_filename(path.c_str(), name.c_str(), nullptr));
      GStatBuf info;
      // g_stat follows links, so a link to a folder counts as a folder, while a dangling one fails
      // and leaves known false.
      known = g_stat(child.get(), &info) == 0;
      folder = known && S_ISDIR(info.st_mode);
    }
    // A link "a.mp4" to a regular file is classed by its own name, not its target's.
    e.kind = folder ? EntryKind::Folder : known ? kindOfFileName(name) : EntryKind::Other;
    entries.push_back(std::move(e));
  }
  return true;
}

void readDetails(const std::string& path, std::vector<FolderEntry>& entries) {
  for (FolderEntry& e : entries) {
    GCharPtr child(g_build_filename(path.c_str(), e.name.c_str(), nullptr));
    GStatBuf info;
    // An entry that vanished or cannot be examined keeps its row, with size and date still
    // unknown.
    if (g_stat(child.get(), &info) != 0) continue;
    // A folder's st_size describes the directory itself, not its contents, so it is not recorded.
    if (!S_ISDIR(info.st_mode)) e.size = static_cast<long long>(info.st_size);
    e.modified = static_cast<long long>(info.st_mtime);
  }
}

std::string listingHtml(const std::string& path, const std::vector<FolderEntry>& entries,
                        const std::string& error, std::size_t unlisted) {
  GCharPtr base(g_path_get_basename(path.c_str()));
  // "/home/a/课程" is titled "课程". The basename is "/" for the root and "." for an empty path; the
  // title is then the path itself.
  std::string title =
      shownName(base && std::strcmp(base.get(), "/") != 0 && std::strcmp(base.get(), ".") != 0
                    ? std::string(base.get())
                    : path);
  // The policy blocks scripts and outside loads; the two exceptions are what kStyle needs, an
  // inline style sheet and data: icons.
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; img-src data:\">"
      "<title>" +
      escaped(title) + "</title><style>" + kStyle + "</style></head><body>";
  html += "<div class=\"where\">" + escaped(shownName(path)) + "</div>";
  // An error ends the page here, so entries and unlisted are ignored.
  if (!error.empty()) {
    html += "<p class=\"error\">无法读取此文件夹。" + escaped(error) + "</p></body></html>";
    return html;
  }
  html +=
      "<table><thead><tr><th class=\"n\">名称</th><th class=\"s\">大小</th>"
      "<th class=\"d\">修改日期</th></tr></thead><tbody>";
  for (const FolderEntry& e : entries) {
    GCharPtr child(g_build_filename(path.c_str(), e.name.c_str(), nullptr));
    // The URI percent-encodes the raw bytes, so a GBK name still points at its file. The
    // conversion needs an absolute path and gives null otherwise, which drops the row.
    GCharPtr uri(g_filename_to_uri(child.get(), nullptr, nullptr));
    if (!uri) continue;
    html += "<tr><td class=\"n\"><a class=\"";
    html += kindClass(e.kind);
    // An & is legal in a URI and stays there, so the address needs the markup escape too.
    html += "\" href=\"" + escaped(uri.get()) + "\">" + escaped(shownName(e.name)) + "</a></td>";
    html += "<td class=\"s\">" + escaped(sizeText(e.size)) + "</td>";
    html += "<td class=\"d\">" + escaped(dateText(e.modified)) + "</td></tr>";
  }
  html += "</tbody></table>";
  // Hidden names never reach entries, so a folder holding only those is also shown as empty.
  if (entries.empty() && unlisted == 0) html += "<p class=\"empty\">（空文件夹）</p>";
  if (unlisted > 0) {
    // The total is rebuilt from both parts: 1200 rows with 300 unlisted reads as 1500.
    html += "<p class=\"more\">此文件夹共有 " + grouped(entries.size() + unlisted) +
            " 项，这里列出前 " + grouped(entries.size()) + " 项，其余 " + grouped(unlisted) +
            " 项未列出。</p>";
  }
  html += "</body></html>";
  return html;
}

std::string folderListingHtml(const std::string& path) {
  std::vector<FolderEntry> entries;
  std::string error;
  if (!readFolder(path, entries, error))
    return listingHtml(path, {}, error.empty() ? "无法打开" : error);
  // Counted before sortEntries cuts the vector; afterwards the number left out could not be known.
  const std::size_t total = entries.size();
  sortEntries(entries, kListedEntries);
  // Details cost one stat per entry, so they come after the cut and a huge folder pays only for
  // the rows shown.
  readDetails(path, entries);
  return listingHtml(path, entries, "", total - entries.size());
}

}  // namespace zelmora::gtk::web
