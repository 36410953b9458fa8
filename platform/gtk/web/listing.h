#pragma once
// Our own listing of a local folder, shown in either web view instead of the engine's: names
// at full width with an icon for their kind, folders first, then files, each in the user's
// collation; size and date columns only where the view is wide enough. Every name is text, never
// markup; a folder that cannot be read says so.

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

// The kind a file's name gives it (".url", ".swf", ".html", ".png" … in any case).
EntryKind kindOfFileName(const std::string& name);

// Folders first, then the rest, each by the collation of the current locale (LC_COLLATE) of
// the names as shown; equal keys by the bytes of the name.
void sortEntries(std::vector<FolderEntry>& entries);

// Reads a folder: every entry but "." and "..", links followed (a broken one is Other).
// false, with the reason in error, when the folder cannot be read.
bool readFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error);

// The page for a folder: path is the folder as the file system names it, entries as sorted.
// An error text (not empty) makes the page say that the folder cannot be read.
std::string listingHtml(const std::string& path, const std::vector<FolderEntry>& entries,
                        const std::string& error);

// readFolder, sortEntries and listingHtml together.
std::string folderListingHtml(const std::string& path);

}  // namespace zelmora::gtk::web
