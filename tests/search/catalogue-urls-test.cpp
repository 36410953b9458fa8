// Every (category, engine) pair's URL for one query, written out by hand from the tables of
// search services, with the hosts at their built-in defaults.

#include <gtest/gtest.h>

#include "app/viewer-state.h"
#include "search/boxes.h"
#include "search/dispatch.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

// "a b&中文" and its encoded form.
#define Q "a b&中文"
// Every UTF-8 byte is escaped, plain letters included: a is %61, the space %20, b %62, & %26, and
// the two Chinese characters take three bytes each. Both forms are macros and not constants, so
// that they join with the neighbouring literals into one string at compile time.
#define EQ "%61%20%62%26%E4%B8%AD%E6%96%87"

// category and engine are zero-based positions in the two combo boxes, so a row names its entry by
// where the user would pick it.
struct Row {
  int category;
  int engine;
  // Compared exactly with the text in the engine box, so the trailing spaces in "eNet " and "Live
  // " are part of the expected value.
  const char* label;
  const char* url;
};

// Rows with Q expect the query unescaped, space and & included; rows with EQ expect it escaped. A
// row may put the query in the middle, so {1, 3} expects "p=a b&中文&v=image", or twice, as {7, 2}
// does, or leave it out, as {8, 7} does. Positions count from 0 within each category, so the same
// service can have different numbers: 搜狗 is 4 in category 0 and 3 in category 3.
const Row kRows[] = {
    // 网页搜索
    {0, 0, "百度", "http://www.baidu.com/s?cl=3&wd=" Q},
    {0, 1, "Google",
     "http://www.google.com.hk/"
     "search?complete=1&hl=zh-CN&btnG=Google+%E6%90%9C%E7%B4%A2&meta=&q=" Q},
    {0, 2, "迅雷", "http://www.xunlei.com/search?suffix=&restype=-1&id=2&search=" Q},
    {0, 3, "雅虎", "http://search.yahoo.com/s?p=" Q},
    {0, 4, "搜狗", "http://www.sogou.com/web?query=" Q},
    {0, 5, "搜搜", "http://www.sogou.com/q?pid=s.idx&w=" Q},
    {0, 6, "爱问",
     "http://www.google.com.hk/search?client=aff-sina&ie=gb&oe=utf8&hl=zh-CN&channel=iask&q=" Q},
    {0, 7, "有道", "http://www.youdao.com/search?q=" Q},
    {0, 8, "中搜", "http://www.zhongsou.com/p?dt=2&pt=1&w=" Q},
    {0, 9, "Live", "http://www.bing.com/results.aspx?q=" EQ},
    {0, 10, "QQ空间", "http://qzone.qq.com/" Q},
    {0, 11, "QQ强聊", "tencent://message?uin=" Q},
    // 图片搜索
    {1, 0, "百度", "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&pv=&word=" Q},
    {1, 1, "Google", "http://www.google.com.hk/images?hl=zh-CN&q=" Q},
    {1, 2, "迅雷", "http://www.xunlei.com/search?search=" Q},
    {1, 3, "雅虎", "http://search.yahoo.com/s?p=" Q "&v=image"},
    {1, 4, "搜狗", "http://pic.sogou.com/pics?query=" Q},
    {1, 5, "搜搜", "http://pic.sogou.com/image.cgi?ch=s.p.in.i&pid=p.in.i&ty=&sc=img&w=" Q},
    {1, 6, "爱问", "http://iask.sina.com.cn/p?k=" Q "&fpic="},
    {1, 7, "有道", "http://image.youdao.com/search?q=" Q},
    {1, 8, "中搜", "http://www.zhongsou.com/i?w=" Q},
    {1, 9, "Live", "http://www.bing.com/images/results.aspx?q=" EQ},
    // 音乐搜索
    {2, 0, "百度", "http://music.baidu.com/m?tn=baidump3&ct=134217728&lm=-1&word=" Q},
    {2, 1, "Google", "http://www.google.com.hk/music/search?q=" EQ "&aq=f"},
    {2, 2, "迅雷", "http://www.xunlei.com/search?search=" Q},
    {2, 3, "雅虎", "http://search.yahoo.com/s?p=" Q "&v=music"},
    {2, 4, "搜狗", "http://music.sogou.com/music.so?pf=&as=&st=&ac=1&query=" Q},
    {2, 5, "搜搜", "http://music.sogou.com/music.cgi?sc=mus&ch=s.m.nores.i&w=" Q},
    {2, 6, "爱问", "http://iask.sina.com.cn/g?k=" Q},
    {2, 7, "有道", "http://music.163.com/search?keyfrom=music.top&q=" EQ},
    {2, 8, "中搜", "http://www.zhongsou.com/m?w=" Q},
    // 视频影视
    {3, 0, "百度", "http://video.baidu.com/v?ct=301989888&rn=20&pn=0&db=0&s=0&fbl=1024&word=" Q},
    {3, 1, "Google", "http://www.google.com.hk/videosearch?q=" Q},
    {3, 2, "迅雷", "http://www.xunlei.com/search?search=" Q},
    {3, 3, "搜狗", "http://v.sogou.com/v?query=" Q},
    {3, 4, "搜搜", "http://v.sogou.com/q?sc=vid&w=" Q},
    {3, 5, "有道", "http://www.youdao.com/search?q=" Q},
    {3, 6, "土豆", "http://www.tudou.com/isearch/" Q},
    {3, 7, "优酷", "http://so.youku.com/search_video/q_" Q},
    {3, 8, "新浪播客", "http://video.sina.com.cn/c.php?t=video&s=0&k=" Q},
    {3, 9, "56视频", "http://www.56.com/index?key=" Q},
    // 下载搜索
    {4, 0, "迅雷", "http://www.xunlei.com/search?search=" Q},
    {4, 1, "天空", "http://www.skycn.com/search.php?ss_name=" Q},
    {4, 2, "华军", "http://www.onlinedown.net/search.asp?Keyword=" Q},
    {4, 3, "多特", "http://www.duote.com/search.php?searchType=&so=" Q},
    {4, 4, "快车", "http://www.flashget.com/s/btsearch?q=" Q},
    {4, 5, "VeryCD", "http://www.verycd.com/search/folders/" Q},
    {4, 6, "BT搜索", "http://www.btsearch.net/btsearch.php?query=" Q},
    {4, 7, "太平洋", "http://dl.pconline.com.cn/download.jsp?title=" Q "&q=" Q "&qx="},
    {4, 8, "eNet ", "http://download.enet.com.cn/search.php?keyword=" Q},
    {4, 9, "中关村", "http://xiazai.zol.com.cn/search.php?keyword=" Q},
    // 百科问答
    {5, 0, "百度",
     "http://zhidao.baidu.com/q?word=" Q "&ct=17&pn=0&tn=ikaslist&rn=10&lm=0&fr=search"},
    {5, 1, "雅虎", "http://search.yahoo.com/s?p=" Q "&pid=hp&v=ks"},
    {5, 2, "爱问", "http://iask.sina.com.cn/search_engine/search_knowledge_engine.php?key=" Q},
    {5, 3, "奇虎", "http://www.so.com/wenda.php?kw=" Q "&ff=1&do=search&noq=q&src=nindex"},
    {5, 4, "天涯", "http://wenda.tianya.cn/wenda/search?q=" EQ},
    {5, 5, "百科知识", "http://www.baikezhishi.com/plus/search.php?keyword=" Q},
    {5, 6, "维基百科", "http://zh.wikipedia.org/w/index.php?title=" EQ "&variant=zh-cn"},
    {5, 7, "互动百科", "http://www.baike.com/wiki/" Q},
    // 新闻资讯
    {6, 0, "百度", "http://news.baidu.com/ns?word=" Q},
    {6, 1, "Google", "http://news.google.com/news/search?pz=1&ned=ccn&hl=zh-CN&q=" EQ},
    {6, 2, "雅虎", "http://search.yahoo.com/s?p=" Q "&v=news&pid=hp"},
    {6, 3, "搜狗", "http://news.sogou.com/news?query=" Q},
    {6, 4, "搜搜", "http://news.sogou.com/n.q?sc=news&pid=n.idx&uin=&w=" Q},
    {6, 5, "爱问", "http://iask.sina.com.cn/n?k=" Q},
    {6, 6, "有道", "http://news.youdao.com/search?q=" EQ},
    {6, 7, "中搜", "http://www.zhongsou.com/n?w=" Q},
    {6, 8, "Live", "http://cn.bing.com/news/results.aspx?q=" EQ},
    // 地图搜索
    {7, 0, "百度", "http://map.baidu.com/#word=" Q},
    {7, 1, "Google", "http://www.google.com.hk/maps?f=q&source=s_q&hl=zh-CN&geocode=&q=" Q},
    {7, 2, "搜狗", "http://map.sogou.com/#city=" Q "&lq=" Q "&page=1"},
    {7, 3, "51地图", "http://www.51ditu.com/maps?c=&wd=" Q},
    {7, 4, "Live  ", "http://cn.bing.com/?q=" EQ "&mkt=zh-CN&FORM=BYLH"},
    {7, 5, "相约久久", "http://www.xiangyue99.com/search?q=" EQ},
    // 词典翻译
    {8, 0, "爱词霸", "http://www.iciba.com/" Q "/?"},
    {8, 1, "海词", "http://dict.cn/" Q},
    {8, 2, "N词酷", "http://www.nciku.com/search/all/" Q},
    {8, 3, "网页翻译",
     "http://translate.google.com/translate?hl=zh-CN&ie=UTF-8&oe=GB2312&u=" Q "&client=aff-discuz"},
    {8, 4, "百度词典", "http://dict.baidu.com/s?wd=" Q},
    {8, 5, "谷词词典", "http://www.guci.com/1/" Q ".html"},
    {8, 6, "翻译助手", "http://dict.cnki.net/dict_result.aspx?searchword=" EQ},
    {8, 7, "汉典", "http://www.zdic.net/"},
    {8, 8, "有道词典", "http://dict.youdao.com/search?q=" EQ "&btnindex="},
    // 论坛社区
    {9, 0, "奇虎", "http://www.so.com/wenda.php?src=daohang&do=search&noq=q&kw=" Q},
    {9, 1, "中搜", "http://www.zhongsou.com/b?w=" Q},
    {9, 2, "贴吧", "http://tieba.baidu.com/f?kw=" Q},
    {9, 3, "Google", "http://groups.google.com/groups/search?q=" Q},
    // 博客搜索
    {10, 0, "百度", "http://www.baidu.com/s?tn=baidublog&bsm=0&ct=2097152&wd=" Q},
    {10, 1, "Google", "http://www.google.com.hk/blogsearch?hl=zh-CN&ie=UTF-8&q=" EQ "&btnG="},
    {10, 2, "搜狗", "http://www.sogou.com/blog?query=" Q},
    {10, 3, "搜搜", "http://www.sogou.com/qz.q?pid=s.idx&op=blog.blog&w=" Q "&ty=blog"},
    {10, 4, "爱问", "http://iask.sina.com.cn/b?q=" Q},
    {10, 5, "有道", "http://www.youdao.com/search?q=" Q},
    // 生活实用
    {11, 0, "中国天气", "http://weather.sina.com.cn/search.php?city=" Q},
    {11, 1, "电视节目", "http://tv.sina.com.cn/search.aspx?p=schedule&key=" Q},
    {11, 2, "手机查询", "http://www.cnnic.net.cn/querysoftware/mobile/mobile.php?number=" Q},
    {11, 3, "电话查询", "http://www.ip138.com/html/stel.asp?q=" Q "&show=&what="},
    {11, 4, "查身份证", "http://www.cnnic.net.cn/querysoftware/id/index.php?q=" Q},
    {11, 5, "IP查询", "http://www.cnnic.net.cn/querysoftware/ipsearch/ip.php?queryip=" Q},
    {11, 6, "Alexa排名", "http://www.alexa.com/?domain=" Q},
    {11, 7, "购物搜索", "http://gouwu.youdao.com/search?q=" Q},
};

TEST(SearchCatalogue, EveryEngineBuildsItsUrlThroughTheBoxesAndTheButton) {
  // Declared before the Viewer, which is built on it and must be destroyed first.
  fake::Toolkit tk;
  tk.filesFake.programDir = "/nonexistent-zelmora-folder";  // no settings file: defaults
  Viewer v(tk);
  // Prepares the boxes that the loop chooses from, so it has to run before the first choice; the
  // program's full binding table is not used in this test.
  search::setUpSearch(v.searchView);
  auto& categories = fake::as<fake::ComboBox>(v.main.搜索分类组合框);
  auto& engines = fake::as<fake::ComboBox>(v.main.搜索商组合框);
  auto& box = fake::as<fake::EditBox>(v.main.搜索框);
  auto& view = fake::as<fake::WebView>(v.main.超文本浏览框1);
  // The one event wired up here. Choosing a category raises it, and the handler fills the engine
  // box for that category; without it, engine positions would refer to the wrong list.
  v.main.搜索分类组合框->selectionChanged.bind([&v] { search::onCategoryChanged(v.searchView); });

  // The sum of the twelve per-category counts at the end, so a row lost from or added to the table
  // stops the test before the loop.
  ASSERT_EQ(std::size(kRows), 101u);
  // One counter for each category from 0 to 11, which is also the range the category field of a
  // row must stay in.
  int perCategory[12] = {};
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "category " << row.category << ", engine " << row.engine
                                    << " (" << row.label << ")");
    ++perCategory[row.category];
    // The category has to be chosen before the engine, because that choice replaces the engine
    // list. With category 3 still selected, position 3 would be 搜狗; in category 4 it is 多特.
    categories.choose(row.category);
    engines.choose(row.engine);
    // Checks that the position really holds the expected service, so a shifted list is reported by
    // its label and not only by a wrong URL.
    EXPECT_EQ(engines.item(row.engine), row.label);
    // Typed anew for each row, so a box changed by one search cannot spoil the rows after it.
    box.userTypes(Q);
    // The handler is called directly, as the button's click event is not bound here. It takes
    // category, engine and query from the boxes, as it would for a user.
    search::onSearchButtonClicked(v.searchView);
    // The URL is checked in two places: the value the program keeps, and further down the address
    // the browser control was sent to.
    EXPECT_EQ(v.values.searchUrl, row.url);
    // Fatal, since calling back() on an empty vector is undefined; the list grows over the whole
    // loop and its last entry belongs to the current row.
    ASSERT_FALSE(view.navigations.empty());
    EXPECT_EQ(view.navigations.back(), row.url);
    EXPECT_EQ(box.text(), Q) << "the box holds the user's text when the handler returns";
  }
  // Kept apart from the rows, so a row filed under the wrong category fails although the total is
  // still 101.
  const int expectedCounts[12] = {12, 10, 9, 10, 10, 8, 9, 6, 9, 4, 6, 8};
  for (int c = 0; c < 12; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(perCategory[c], expectedCounts[c]);
    // Choosing the category again refills the engine box, so its size can be compared with the
    // number of rows tested: an engine added to the program without a row here fails.
    categories.choose(c);
    EXPECT_EQ(engines.count(), expectedCounts[c]) << "every list position has exactly one entry";
    // The first position past the end must have no entry. Category 9 has four engines at positions
    // 0 to 3, so position 4 has to give null.
    EXPECT_EQ(search::lookupEntry(c, expectedCounts[c]), nullptr);
  }
}

}  // namespace
}  // namespace zelmora
