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

void buildSearchUrl(Viewer& v) {
  const Entry* entry =
      lookupEntry(v.main.搜索分类组合框->selection(), v.main.搜索商组合框->selection());
  if (!entry) return;
  if (entry->form == Form::Fixed) {
    v.values.searchUrl = assembleUrl(*entry, v.searchHosts, {});
    return;
  }
  if (entry->text == QueryText::Typed) {
    v.values.searchUrl = assembleUrl(*entry, v.searchHosts, v.main.搜索框->text());
    return;
  }
  encodeBoxQuery(v);
  v.values.searchUrl = assembleUrl(*entry, v.searchHosts, v.main.搜索框->text());
  v.main.搜索框->setText(v.values.savedQuery);
}

void onSearchButtonClicked(Viewer& v) {
  buildSearchUrl(v);
  v.main.超文本浏览框1->navigate(v.values.searchUrl);
}

}  // namespace zelmora::search
