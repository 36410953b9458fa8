#pragma once
// The listing of a local folder as a model: which kind each name is, which names are left out,
// in what order they come and how sizes read. The page itself is made by the web view.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zelmora::webview {

enum class EntryKind { Folder, Shortcut, Movie, Page, Picture, Other };

struct FolderEntry {
  std::string name;  // as the file system has it (any bytes)
  EntryKind kind = EntryKind::Other;
  long long size = -1;     // bytes; -1 for folders and what cannot be read
  long long modified = 0;  // seconds since the epoch, 0 when unknown
};

// The most entries one listing shows: a page of 1,000 rows costs the web process about 20 MB
// and a folder of 100,000 names lists in a fraction of a second, where 100,000 rows took
// seconds and more than a GB.
inline constexpr std::size_t kListedEntries = 1000;

// The kind a file's name gives it (".url", ".swf", ".html", ".png" … in any case).
EntryKind kindOfFileName(const std::string& name);

// True for a name the listing leaves out: one that begins with a dot, as file managers hide.
bool isHiddenName(const std::string& name);

// Folders first, then the rest, each by keyOf(name) (the collation key of the name as shown),
// keys equal by the bytes of the name. Only the first `keep` stay.
void orderEntries(std::vector<FolderEntry>& entries,
                  const std::function<std::string(const std::string& name)>& keyOf,
                  std::size_t keep = static_cast<std::size_t>(-1));

// A size as the listing shows it, in one style for every file: whole KB rounded up, with
// thousands separated ("0 KB", "1 KB" for 512 bytes, "1,234 KB"); empty for -1.
std::string sizeText(long long bytes);

// A whole number as the listing prints it, thousands separated: "1,234".
std::string grouped(unsigned long long n);

}  // namespace zelmora::webview
