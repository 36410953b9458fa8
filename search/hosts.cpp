/*
 * Keeps the table of built-in hosts and turns it into the map that URL building reads.
 * defaultHosts fills a map from the table, applyHostSettings then overwrites values in it line by
 * line, and hostFor asks the map before falling back to the table. The map has to be filled first,
 * because a settings line can change an entry but cannot add one. isPlainHost stands between the
 * settings text and the map.
 */
#include "search/hosts.h"

#include <cctype>

namespace zelmora::search {
namespace {

// Where a service has closed, the host of the one that took it over.
const std::vector<HostRole> kRoles = {
    {"百度 web search", "www.baidu.com"},
    {"Google China web", "www.google.com.hk"},
    {"迅雷 web search", "www.xunlei.com"},
    {"雅虎 China search", "search.yahoo.com"},
    {"搜狗 web search", "www.sogou.com"},
    {"搜搜 web search", "www.sogou.com"},
    {"有道 web search", "www.youdao.com"},
    {"中搜 web search", "www.zhongsou.com"},
    {"Live search", "www.bing.com"},
    {"QQ空间 site", "qzone.qq.com"},
    {"百度 image search", "image.baidu.com"},
    {"Google China image search", "www.google.com.hk"},
    {"迅雷 picture search", "www.xunlei.com"},
    {"搜狗 picture search", "pic.sogou.com"},
    {"搜搜 image search", "pic.sogou.com"},
    {"爱问 picture search", "iask.sina.com.cn"},
    {"有道 image search", "image.youdao.com"},
    {"中搜 image search", "www.zhongsou.com"},
    {"百度 MP3 search", "music.baidu.com"},
    {"迅雷 MP3 search", "www.xunlei.com"},
    {"搜狗 music search", "music.sogou.com"},
    {"搜搜 music search", "music.sogou.com"},
    {"爱问 music search", "iask.sina.com.cn"},
    {"有道 MP3 search", "music.163.com"},
    {"中搜 MP3 search", "www.zhongsou.com"},
    {"百度 video search", "video.baidu.com"},
    {"Google China video search", "www.google.com.hk"},
    {"迅雷 film search", "www.xunlei.com"},
    {"搜狗 video search", "v.sogou.com"},
    {"搜搜 video search", "v.sogou.com"},
    {"有道 video search", "www.youdao.com"},
    {"土豆 search", "www.tudou.com"},
    {"优酷 search", "so.youku.com"},
    {"Sina video search", "video.sina.com.cn"},
    {"56视频 search", "www.56.com"},
    {"迅雷 software search", "www.xunlei.com"},
    {"天空 software site", "www.skycn.com"},
    {"华军 software search", "www.onlinedown.net"},
    {"多特 software site", "www.duote.com"},
    {"快车 BT search", "www.flashget.com"},
    {"VeryCD site", "www.verycd.com"},
    {"BT搜索 site", "www.btsearch.net"},
    {"太平洋 download search", "dl.pconline.com.cn"},
    {"eNet download site", "download.enet.com.cn"},
    {"中关村 download site", "xiazai.zol.com.cn"},
    {"百度 question-and-answer", "zhidao.baidu.com"},
    {"爱问 knowledge search", "iask.sina.com.cn"},
    {"奇虎 site", "www.so.com"},
    {"天涯 question-and-answer", "wenda.tianya.cn"},
    {"百科知识 site", "www.baikezhishi.com"},
    {"Chinese Wikipedia", "zh.wikipedia.org"},
    {"互动百科 site", "www.baike.com"},
    {"百度 news search", "news.baidu.com"},
    {"Google China news search", "news.google.com"},
    {"搜狗 news search", "news.sogou.com"},
    {"搜搜 news search", "news.sogou.com"},
    {"爱问 news search", "iask.sina.com.cn"},
    {"有道 news search", "news.youdao.com"},
    {"中搜 news search", "www.zhongsou.com"},
    {"Live China news search", "cn.bing.com"},
    {"百度 map", "map.baidu.com"},
    {"Google China maps", "www.google.com.hk"},
    {"搜狗 map", "map.sogou.com"},
    {"51地图 site", "www.51ditu.com"},
    {"Live maps", "cn.bing.com"},
    {"相约久久 site", "www.xiangyue99.com"},
    {"爱词霸 dictionary", "www.iciba.com"},
    {"海词 dictionary", "dict.cn"},
    {"N词酷 dictionary", "www.nciku.com"},
    {"Google China translation", "translate.google.com"},
    {"百度 dictionary", "dict.baidu.com"},
    {"谷词词典 dictionary", "www.guci.com"},
    {"CNKI dictionary", "dict.cnki.net"},
    {"汉典 site", "www.zdic.net"},
    {"有道 dictionary", "dict.youdao.com"},
    {"中搜 forum search", "www.zhongsou.com"},
    {"百度 贴吧", "tieba.baidu.com"},
    {"Google Groups", "groups.google.com"},
    {"百度 blog search", "www.baidu.com"},
    {"Google China blog search", "www.google.com.hk"},
    {"搜狗 blog search", "www.sogou.com"},
    {"搜搜 blog search", "www.sogou.com"},
    {"爱问 blog search", "iask.sina.com.cn"},
    {"有道 blog search", "www.youdao.com"},
    {"Sina weather", "weather.sina.com.cn"},
    {"Sina TV guide", "tv.sina.com.cn"},
    {"CNNIC lookup", "www.cnnic.net.cn"},
    {"电话查询 site", "www.ip138.com"},
    {"Alexa排名 site", "www.alexa.com"},
    {"有道 shopping search", "gouwu.youdao.com"},
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Lines are cut at LF alone, so a CR LF file leaves a '\r' at the end of a line; it is dropped
  // here, and only from the back.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The parameter is unsigned because std::isalnum is undefined for negative values other than EOF,
// which a plain char above 0x7F could give. An underscore, '/', '@' or ':' is refused.
bool isHostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }

bool isPort(std::string_view p) {
  // Five digits at most keep value at 99999 or less, so the sum below cannot overflow; "65536"
  // passes this test and is refused by the range check at the end.
  if (p.empty() || p.size() > 5) return false;
  unsigned value = 0;
  for (unsigned char c : p) {
    if (!std::isdigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value > 0 && value <= 65535;
}

}  // namespace

const std::vector<HostRole>& hostRoles() { return kRoles; }

Hosts defaultHosts() {
  Hosts hosts;
  for (const auto& r : kRoles) hosts.emplace(std::string(r.role), std::string(r.defaultHost));
  return hosts;
}

bool isPlainHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    // In "[]" the bracket closes at position 1, so anything below 2 means an empty address;
    // "[::1]" closes at 4.
    if (close == std::string_view::npos || close < 2) return false;
    for (unsigned char c : host.substr(1, close - 1)) {
      if (!std::isxdigit(c) && c != ':' && c != '.') return false;
    }
    std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    return isPort(rest.substr(1));
  }
  auto colon = host.find(':');
  // The first colon splits name from port. In "a:1:2" the port part is "1:2", which isPort
  // refuses, so an IPv6 address passes only inside brackets.
  if (colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!isPort(port)) return false;
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (unsigned char c : name) {
    if (!isHostNameChar(c)) return false;
  }
  return true;
}

void applyHostSettings(Hosts& hosts, std::string_view text) {
  // Notepad saves UTF-8 with a byte order mark; it is no part of the first role's name.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and text would not shrink, so a last line
    // without LF would loop forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // No role and no plain host holds a '#', so wherever it stands the rest is a comment.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // The split is at the first '=', so a second one lands in the host, where isPlainHost refuses
    // it.
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view role = trim(line.substr(0, eq));
    std::string_view host = trim(line.substr(eq + 1));
    // The map's std::less<> lets a string_view be looked up without building a std::string.
    auto it = hosts.find(role);
    // Unknown roles are skipped rather than inserted, and a refused host leaves the value already
    // there. When two valid lines name the same role, the later one wins.
    if (it == hosts.end() || !isPlainHost(host)) continue;
    it->second = std::string(host);
  }
}

std::string hostFor(const Hosts& hosts, std::string_view role) {
  // A map that lacks the role, such as an empty one, still gets the default; a role found in
  // neither gives an empty string.
  if (auto it = hosts.find(role); it != hosts.end()) return it->second;
  for (const auto& r : kRoles) {
    if (r.role == role) return std::string(r.defaultHost);
  }
  return {};
}

}  // namespace zelmora::search
