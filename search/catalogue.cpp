/*
 * Keeps, for each search category, a constant table of engines with the pieces of their addresses,
 * and finds an entry by its two indexes. The helpers once, twice and fixed build the rows at
 * compile time, and searchCatalogue ties each table to its category label. The pieces mostly start
 * at the path, with a role string in place of the host, so rows with the same role differ only in
 * path and parameters. Order matters throughout, since the boxes and lookupEntry both go by
 * position.
 */
#include "search/catalogue.h"

namespace zelmora::search {
namespace {

// Short names that keep the rows narrow. Since once defaults to T, only rows that want E name it,
// and those without a tail pass {} first to reach that argument.
constexpr QueryText T = QueryText::Typed;
constexpr QueryText E = QueryText::Encoded;

// The query goes between before and after. The 雅虎 row in images gives "/s?p=", the query, then
// "&v=image".
constexpr Entry once(std::string_view label, std::string_view role, std::string_view before,
                     std::string_view after = {}, QueryText text = T) {
  return Entry{label, role, before, {}, after, Form::Once, text};
}

// The query goes in two places, around middle. The 太平洋 row gives "/download.jsp?title=", the
// query, "&q=", the query again, then "&qx=". The text is always T here.
constexpr Entry twice(std::string_view label, std::string_view role, std::string_view before,
                      std::string_view middle, std::string_view after) {
  return Entry{label, role, before, middle, after, Form::Twice, T};
}

// The whole address is stored in before and the other pieces stay empty, so the query has no place
// in it.
constexpr Entry fixed(std::string_view label, std::string_view role, std::string_view address) {
  return Entry{label, role, address, {}, {}, Form::Fixed, T};
}

// A row's position is its engine index, so a row put in the middle shifts all later ones. Google
// and 爱问 share one role and are told apart by their parameters. The last row is written as a plain
// Entry because it sets an eighth field, "tencent", which the helpers do not fill.
constexpr Entry web[] = {
    once("百度", "百度 web search", "/s?cl=3&wd="),
    once("Google", "Google China web",
         "/search?complete=1&hl=zh-CN&btnG=Google+%E6%90%9C%E7%B4%A2&meta=&q="),
    once("迅雷", "迅雷 web search", "/search?suffix=&restype=-1&id=2&search="),
    once("雅虎", "雅虎 China search", "/s?p="),
    once("搜狗", "搜狗 web search", "/web?query="),
    once("搜搜", "搜搜 web search", "/q?pid=s.idx&w="),
    once("爱问", "Google China web",
         "/search?client=aff-sina&ie=gb&oe=utf8&hl=zh-CN&channel=iask&q="),
    once("有道", "有道 web search", "/search?q="),
    once("中搜", "中搜 web search", "/p?dt=2&pt=1&w="),
    once("Live", "Live search", "/results.aspx?q=", {}, E),
    once("QQ空间", "QQ空间 site", "/"),
    // A chat link with no web host; the view handles it like any other address.
    Entry{"QQ强聊", {}, "message?uin=", {}, {}, Form::Once, T, "tencent"},
};

// 雅虎 keeps the same role and "/s?p=" start in several tables, and its tail picks the kind of
// result: "&v=image" here, "&v=music" in the next table.
constexpr Entry images[] = {
    once("百度", "百度 image search", "/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&pv=&word="),
    once("Google", "Google China image search", "/images?hl=zh-CN&q="),
    once("迅雷", "迅雷 picture search", "/search?search="),
    once("雅虎", "雅虎 China search", "/s?p=", "&v=image"),
    once("搜狗", "搜狗 picture search", "/pics?query="),
    once("搜搜", "搜搜 image search", "/image.cgi?ch=s.p.in.i&pid=p.in.i&ty=&sc=img&w="),
    once("爱问", "爱问 picture search", "/p?k=", "&fpic="),
    once("有道", "有道 image search", "/search?q="),
    once("中搜", "中搜 image search", "/i?w="),
    once("Live", "Live search", "/images/results.aspx?q=", {}, E),
};

// The query text form belongs to the row, not to the engine: Google and 有道 use E here but T in web
// and images.
constexpr Entry music[] = {
    once("百度", "百度 MP3 search", "/m?tn=baidump3&ct=134217728&lm=-1&word="),
    once("Google", "Google China web", "/music/search?q=", "&aq=f", E),
    once("迅雷", "迅雷 MP3 search", "/search?search="),
    once("雅虎", "雅虎 China search", "/s?p=", "&v=music"),
    once("搜狗", "搜狗 music search", "/music.so?pf=&as=&st=&ac=1&query="),
    once("搜搜", "搜搜 music search", "/music.cgi?sc=mus&ch=s.m.nores.i&w="),
    once("爱问", "爱问 music search", "/g?k="),
    once("有道", "有道 MP3 search", "/search?keyfrom=music.top&q=", {}, E),
    once("中搜", "中搜 MP3 search", "/m?w="),
};

// There is no 雅虎 row, so 搜狗 is engine 3 here but 4 in music; an engine index means something only
// together with its category. 土豆 and 优酷 take the query as part of the path, not as a parameter.
constexpr Entry video[] = {
    once("百度", "百度 video search", "/v?ct=301989888&rn=20&pn=0&db=0&s=0&fbl=1024&word="),
    once("Google", "Google China video search", "/videosearch?q="),
    once("迅雷", "迅雷 film search", "/search?search="),
    once("搜狗", "搜狗 video search", "/v?query="),
    once("搜搜", "搜搜 video search", "/q?sc=vid&w="),
    once("有道", "有道 video search", "/search?q="),
    once("土豆", "土豆 search", "/isearch/"),
    once("优酷", "优酷 search", "/search_video/q_"),
    once("新浪播客", "Sina video search", "/c.php?t=video&s=0&k="),
    once("56视频", "56视频 search", "/index?key="),
};

constexpr Entry downloads[] = {
    once("迅雷", "迅雷 software search", "/search?search="),
    once("天空", "天空 software site", "/search.php?ss_name="),
    once("华军", "华军 software search", "/search.asp?Keyword="),
    once("多特", "多特 software site", "/search.php?searchType=&so="),
    once("快车", "快车 BT search", "/s/btsearch?q="),
    once("VeryCD", "VeryCD site", "/search/folders/"),
    once("BT搜索", "BT搜索 site", "/btsearch.php?query="),
    twice("太平洋", "太平洋 download search", "/download.jsp?title=", "&q=", "&qx="),
    once("eNet ", "eNet download site", "/search.php?keyword="),
    once("中关村", "中关村 download site", "/search.php?keyword="),
};

// Tails matter here: 百度, 雅虎, 奇虎 and 维基百科 need fixed parameters after the query, so their rows
// cannot be cut short at before.
constexpr Entry answers[] = {
    once("百度", "百度 question-and-answer",
         "/q?word=", "&ct=17&pn=0&tn=ikaslist&rn=10&lm=0&fr=search"),
    once("雅虎", "雅虎 China search", "/s?p=", "&pid=hp&v=ks"),
    once("爱问", "爱问 knowledge search", "/search_engine/search_knowledge_engine.php?key="),
    once("奇虎", "奇虎 site", "/wenda.php?kw=", "&ff=1&do=search&noq=q&src=nindex"),
    once("天涯", "天涯 question-and-answer", "/wenda/search?q=", {}, E),
    once("百科知识", "百科知识 site", "/plus/search.php?keyword="),
    once("维基百科", "Chinese Wikipedia", "/w/index.php?title=", "&variant=zh-cn", E),
    once("互动百科", "互动百科 site", "/wiki/"),
};

constexpr Entry news[] = {
    once("百度", "百度 news search", "/ns?word="),
    once("Google", "Google China news search", "/news/search?pz=1&ned=ccn&hl=zh-CN&q=", {}, E),
    once("雅虎", "雅虎 China search", "/s?p=", "&v=news&pid=hp"),
    once("搜狗", "搜狗 news search", "/news?query="),
    once("搜搜", "搜搜 news search", "/n.q?sc=news&pid=n.idx&uin=&w="),
    once("爱问", "爱问 news search", "/n?k="),
    once("有道", "有道 news search", "/search?q=", {}, E),
    once("中搜", "中搜 news search", "/n?w="),
    once("Live", "Live China news search", "/news/results.aspx?q=", {}, E),
};

// 百度 and 搜狗 put the query after "#". A browser does not send that part to the server; the page
// itself has to read it.
constexpr Entry maps[] = {
    once("百度", "百度 map", "/#word="),
    once("Google", "Google China maps", "/maps?f=q&source=s_q&hl=zh-CN&geocode=&q="),
    twice("搜狗", "搜狗 map", "/#city=", "&lq=", "&page=1"),
    once("51地图", "51地图 site", "/maps?c=&wd="),
    once("Live  ", "Live maps", "/?q=", "&mkt=zh-CN&FORM=BYLH", E),
    once("相约久久", "相约久久 site", "/search?q=", {}, E),
};

// 汉典 opens the same address whatever was typed. 谷词词典 builds a page name, so "abc" gives
// "/1/abc.html".
constexpr Entry dictionaries[] = {
    once("爱词霸", "爱词霸 dictionary", "/", "/?"),
    once("海词", "海词 dictionary", "/"),
    once("N词酷", "N词酷 dictionary", "/search/all/"),
    once("网页翻译", "Google China translation",
         "/translate?hl=zh-CN&ie=UTF-8&oe=GB2312&u=", "&client=aff-discuz"),
    once("百度词典", "百度 dictionary", "/s?wd="),
    once("谷词词典", "谷词词典 dictionary", "/1/", ".html"),
    once("翻译助手", "CNKI dictionary", "/dict_result.aspx?searchword=", {}, E),
    fixed("汉典", "汉典 site", "/"),
    once("有道词典", "有道 dictionary", "/search?q=", "&btnindex=", E),
};

// The shortest table: engine 4 exists in every other category but is past the end here.
constexpr Entry forums[] = {
    once("奇虎", "奇虎 site", "/wenda.php?src=daohang&do=search&noq=q&kw="),
    once("中搜", "中搜 forum search", "/b?w="),
    once("贴吧", "百度 贴吧", "/f?kw="),
    once("Google", "Google Groups", "/groups/search?q="),
};

constexpr Entry blogs[] = {
    once("百度", "百度 blog search", "/s?tn=baidublog&bsm=0&ct=2097152&wd="),
    once("Google", "Google China blog search", "/blogsearch?hl=zh-CN&ie=UTF-8&q=", "&btnG=", E),
    once("搜狗", "搜狗 blog search", "/blog?query="),
    once("搜搜", "搜搜 blog search", "/qz.q?pid=s.idx&op=blog.blog&w=", "&ty=blog"),
    once("爱问", "爱问 blog search", "/b?q="),
    once("有道", "有道 blog search", "/search?q="),
};

// These rows expect a particular kind of input, such as a city, a phone number or a domain, rather
// than free keywords. The three CNNIC rows share a role, and the path alone selects the lookup.
constexpr Entry living[] = {
    once("中国天气", "Sina weather", "/search.php?city="),
    once("电视节目", "Sina TV guide", "/search.aspx?p=schedule&key="),
    once("手机查询", "CNNIC lookup", "/querysoftware/mobile/mobile.php?number="),
    once("电话查询", "电话查询 site", "/html/stel.asp?q=", "&show=&what="),
    once("查身份证", "CNNIC lookup", "/querysoftware/id/index.php?q="),
    once("IP查询", "CNNIC lookup", "/querysoftware/ipsearch/ip.php?queryip="),
    once("Alexa排名", "Alexa排名 site", "/?domain="),
    once("购物搜索", "有道 shopping search", "/search?q="),
};

}  // namespace

// The order gives the category indexes, from 0 for web to 11 for living, and setUpSearch starts
// with index 0. A thirteenth row does not compile until the array size is raised, here and in the
// declaration.
const std::array<Category, 12> searchCatalogue = {{
    {"网页搜索", web},
    {"图片搜索", images},
    {"音乐搜索", music},
    {"视频影视", video},
    {"下载搜索", downloads},
    {"百科问答", answers},
    {"新闻资讯", news},
    {"地图搜索", maps},
    {"词典翻译", dictionaries},
    {"论坛社区", forums},
    {"博客搜索", blogs},
    {"生活实用", living},
}};

// Gives null for a negative index, as when nothing is selected, and for one past the end. The
// engine is checked against its own category's size: (9, 3) is Google in forums, (9, 4) is null.
// The result points into static data, so the caller must not free it.
const Entry* lookupEntry(int category, int engine) {
  if (category < 0 || category >= static_cast<int>(searchCatalogue.size())) return nullptr;
  const auto& entries = searchCatalogue[static_cast<std::size_t>(category)].entries;
  if (engine < 0 || engine >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(engine)];
}

}  // namespace zelmora::search
