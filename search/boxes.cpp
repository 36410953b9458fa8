/*
 * Fills the category and engine boxes from searchCatalogue, in its order, so a position in either
 * box is also an index into the catalogue.
 */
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

void setUpSearch(View& v) {
  // The defaults come first and the file is applied over them; without a file they stand
  // unchanged.
  v.hosts = defaultHosts();
  platform::Files& files = v.files;
  if (auto text = files.read(files.programDirectory() + "/search-hosts.txt")) {
    applyHostSettings(v.hosts, v.codec.decode(*text));
  }

  platform::ComboBox& categories = v.搜索分类组合框;
  categories.clear();
  for (const auto& c : searchCatalogue) categories.append(std::string(c.label));
  categories.setSelection(0);
  fillEngines(v.搜索商组合框, searchCatalogue[0]);
}

void onCategoryChanged(View& v) {
  int p = v.搜索分类组合框.selection();
  // Tested before the cast, which would turn -1 into a huge index.
  if (p < 0 || p >= static_cast<int>(searchCatalogue.size())) return;
  fillEngines(v.搜索商组合框, searchCatalogue[static_cast<std::size_t>(p)]);
}

}  // namespace zelmora::search
