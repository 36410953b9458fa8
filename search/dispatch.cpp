/*
 * Looks up the catalogue entry for the two boxes' positions, fits host and query into its URL
 * template, and passes the result through searchUrl to the main view's navigation.
 */
#include "search/dispatch.h"

#include "search/query-encoding.h"

namespace zelmora::search {

std::string assembleUrl(const Entry& entry, const Hosts& hosts, const std::string& query) {
  std::string url(entry.scheme);
  url += "://";
  if (!entry.role.empty()) url += hostFor(hosts, entry.role);
  url += entry.before;
  if (entry.form == Form::Fixed) return url;
  url += query;
  if (entry.form == Form::Twice) {
    url += entry.middle;
    url += query;
  }
  url += entry.after;
  return url;
}

void buildSearchUrl(View& v) {
  const Entry* entry = lookupEntry(v.搜索分类组合框.selection(), v.搜索商组合框.selection());
  if (!entry) return;
  if (entry->form == Form::Fixed) {
    v.searchUrl = assembleUrl(*entry, v.hosts, {});
    return;
  }
  if (entry->text == QueryText::Typed) {
    v.searchUrl = assembleUrl(*entry, v.hosts, v.搜索框.text());
    return;
  }
  // This call also fills savedQuery, which the last line puts back, so the box has to be read
  // between the two.
  encodeBoxQuery(v);
  v.searchUrl = assembleUrl(*entry, v.hosts, v.搜索框.text());
  v.搜索框.setText(v.savedQuery);
}

void onSearchButtonClicked(View& v) {
  buildSearchUrl(v);
  v.超文本浏览框1.navigate(v.searchUrl);
}

}  // namespace zelmora::search
