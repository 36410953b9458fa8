#pragma once
// Windows filter patterns as GTK file-filter globs.

#include <string>
#include <vector>

namespace zelmora::gtk {

// The globs for one pattern field of a Windows filter ("*.MP3", "*.htm;*.html", "*.*"): one per
// ";"-separated pattern, blanks around each dropped, ASCII letters matching either case
// ("*.SWF" becomes "*.[sS][wW][fF]"), and "*.*" every file, names without a dot included.
std::vector<std::string> globsFor(const std::string& patterns);

}  // namespace zelmora::gtk
