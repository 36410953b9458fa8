#pragma once

#include "search/view.h"

namespace zelmora::search {

// Reads the host settings (search-hosts.txt in the program folder, if any) and fills both
// boxes: the twelve categories with the first selected, the first category's engines with the
// first selected. Runs once, before the window shows.
void setUpSearch(View& v);

// 搜索分类组合框 selection changed: the engine box gets the chosen category's engines, the
// first selected; with no category chosen it is left as it is.
void onCategoryChanged(View& v);

}  // namespace zelmora::search
