#pragma once
// What the search rules work on: the toolbar's two boxes and 搜索框, the main view the search
// goes to, the host settings and the two values the search keeps. The shell builds it.

#include <string>

#include "platform/codec.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/web-view.h"
#include "search/hosts.h"

namespace zelmora::search {

struct View {
  platform::Files& files;
  platform::Codec& codec;

  platform::WebView& 超文本浏览框1;
  platform::EditBox& 搜索框;  // also the address box
  platform::ComboBox& 搜索分类组合框;
  platform::ComboBox& 搜索商组合框;

  Hosts& hosts;
  std::string& searchUrl;
  std::string& savedQuery;
};

}  // namespace zelmora::search
