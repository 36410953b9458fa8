#include "search/boxes.h"

#include "search/catalogue.h"
#include "search/hosts.h"

namespace zelmora::search {
namespace {

void fillEngines(platform::ComboBox& box, const Category& category) {
  box.clear();
  for (const auto& entry : category.entries) box.append(std::string(entry.label));
  box.setSelection(0);
}

}  // namespace

void setUpSearch(Viewer& v) {
  v.searchHosts = defaultHosts();
  platform::Files& files = v.toolkit.files();
  if (auto text = files.read(files.programDirectory() + "/search-hosts.txt")) {
    applyHostSettings(v.searchHosts, v.toolkit.codec().decode(*text));
  }

  platform::ComboBox& categories = *v.main.搜索分类组合框;
  categories.clear();
  for (const auto& c : searchCatalogue) categories.append(std::string(c.label));
  categories.setSelection(0);
  fillEngines(*v.main.搜索商组合框, searchCatalogue[0]);
}

void onCategoryChanged(Viewer& v) {
  int p = v.main.搜索分类组合框->selection();
  if (p < 0 || p >= static_cast<int>(searchCatalogue.size())) return;
  fillEngines(*v.main.搜索商组合框, searchCatalogue[static_cast<std::size_t>(p)]);
}

}  // namespace zelmora::search
