#pragma once
// Our own listing of a local folder, shown in either web view instead of the engine's: names
// at full width with an icon for their kind, folders first, then files, each in the user's
// collation; size and date columns only where the view is wide enough. Every name is text, never
// markup; a folder that cannot be read says so. Dot-files are not listed, and a huge folder shows
// its first kListedEntries names and how many more it holds, so the page stays small.

#include <cstddef>
#include <string>
#include <vector>

#include "webview/listing-model.h"

namespace zelmora::gtk::web {

using webview::EntryKind;
using webview::FolderEntry;
using webview::grouped;
using webview::isHiddenName;
using webview::kindOfFileName;
using webview::kListedEntries;
using webview::sizeText;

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

// The page for a folder: path is the folder as the file system names it, entries as sorted;
// unlisted says how many more entries the folder holds than are shown. An error text (not
// empty) makes the page say that the folder cannot be read.
std::string listingHtml(const std::string& path, const std::vector<FolderEntry>& entries,
                        const std::string& error, std::size_t unlisted = 0);

// readFolder, sortEntries (the first kListedEntries), readDetails and listingHtml together.
std::string folderListingHtml(const std::string& path);

}  // namespace zelmora::gtk::web
