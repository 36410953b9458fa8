#pragma once
// Our own listing of a local folder, shown in either web view instead of the engine's: names
// at full width with an icon for their kind, folders first, then files, each in the user's
// collation; size and date columns only where the view is wide enough. Every name is text, never
// markup; a folder that cannot be read says so. Dot-files are not listed, and a huge folder shows
// its first kListedEntries names and how many more it holds, so the page stays small.

#include <cstddef>
#include <string>
#include <vector>

namespace zelmora::gtk::web {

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

// Folders first, then the rest, each by the collation of the current locale (LC_COLLATE) of
// the names as shown; equal keys by the bytes of the name. Only the first `keep` stay.
void sortEntries(std::vector<FolderEntry>& entries,
                 std::size_t keep = static_cast<std::size_t>(-1));

// Reads a folder's names and kinds: every entry but "." and ".." and hidden names, links
// followed (a broken one is Other); size and date are left unknown. false, with the reason in
// error, when the folder cannot be read.
bool readFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error);

// Fills in the size and date of each entry of the folder at path.
void readDetails(const std::string& path, std::vector<FolderEntry>& entries);

// A size as the listing shows it, in one style for every file: whole KB rounded up, with
// thousands separated ("0 KB", "1 KB" for 512 bytes, "1,234 KB"); empty for -1.
std::string sizeText(long long bytes);

// The page for a folder: path is the folder as the file system names it, entries as sorted;
// unlisted says how many more entries the folder holds than are shown. An error text (not
// empty) makes the page say that the folder cannot be read.
std::string listingHtml(const std::string& path, const std::vector<FolderEntry>& entries,
                        const std::string& error, std::size_t unlisted = 0);

// readFolder, sortEntries (the first kListedEntries), readDetails and listingHtml together.
std::string folderListingHtml(const std::string& path);

}  // namespace zelmora::gtk::web
