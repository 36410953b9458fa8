#pragma once

#include <string>

#include "search/catalogue.h"
#include "search/hosts.h"
#include "search/view.h"

namespace zelmora::search {

// The URL of an entry for a query text, with the hosts given.
std::string assembleUrl(const Entry& entry, const Hosts& hosts, const std::string& query);

// Builds searchUrl from the two boxes' positions and 搜索框; no entry there: searchUrl keeps
// its value. Encoded entries encode the box, read it, then restore the user's text.
void buildSearchUrl(View& v);

// 搜索按钮 clicked: builds the URL, then sends the main view to searchUrl in any case.
void onSearchButtonClicked(View& v);

}  // namespace zelmora::search
