// Start-up and shutdown: the start file, the start-up sequence, the close request, the tray
// icon and "退出".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer-state.h"
#include "app/viewer.h"
#include "tests/app/viewer-fixture.h"

namespace zelmora::testing {
namespace {

// Runs viewers on the fake toolkit and reads the outcome from what it records, such as
// navigations, messages, menu pop-ups and the quit code. Order matters where a test builds its own
// viewer for a start page: 1.txt and the program folder are set up before the Viewer is
// constructed, because construction already asks for the page. Then bind connects the rules, and
// showing the window sets off the start-up sequence. The start page tables use a new directory,
// toolkit and viewer for a case, so nothing recorded carries over. Later tests drive the fixture's
// viewer through tray events and menu choices.
const std::string kProgramDir = "/opt/zelmora";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What stands at the name 1.txt in the working directory. A folder there is expected to act like a
// missing file: no address and no message.
enum class Start { Missing, File, Folder };

struct StartCase {
  const char* name;
  Start kind;
  std::string bytes;    // the content of 1.txt when it is a file
  std::string address;  // startAddress afterwards
  // Where the main view goes, or (a local page that is not there) the address its message
  // stands for; nullopt: nowhere.
  std::optional<std::string> page;
};

std::vector<StartCase> startCases() {
  // A backslash and 50 × 1024 × 1024 letters, 52,428,801 bytes in all, to show that a long 1.txt
  // is not cut on the way.
  const std::string longPath = "\\" + std::string(50u << 20, 'a');
  std::string junk;
  for (int i = 0; i < 8; ++i) junk += '\xFF';
  // Bad bytes are replaced one for one: eight bytes 0xFF become eight U+FFFD, which are 24 bytes
  // of UTF-8.
  std::string junkDecoded;
  for (int i = 0; i < 8; ++i) junkDecoded += kReplacement;
  return {
      {"missing", Start::Missing, "", "", std::nullopt},
      {"empty", Start::File, "", "", std::nullopt},
      {"a folder", Start::Folder, "", "", std::nullopt},
      {"only a zero byte", Start::File, std::string("\0http://a/", 10), "", std::nullopt},
      {"plain http", Start::File, "http://127.0.0.1:8000/start.html",
       "http://127.0.0.1:8000/start.html", "http://127.0.0.1:8000/start.html"},
      {"HTTP capitals kept as written", Start::File, "HTTP://127.0.0.1/Page.HTML",
       "HTTP://127.0.0.1/Page.HTML", "HTTP://127.0.0.1/Page.HTML"},
      {"mixed case", Start::File, "hTtP://x/", "hTtP://x/", "hTtP://x/"},
      {"just the scheme", Start::File, "http://", "http://", "http://"},
      {"https is joined", Start::File, "https://127.0.0.1/", "https://127.0.0.1/",
       kProgramDir + "https://127.0.0.1/"},
      {"ftp is joined", Start::File, "ftp://127.0.0.1/", "ftp://127.0.0.1/",
       kProgramDir + "ftp://127.0.0.1/"},
      {"six bytes http:/", Start::File, "http:/", "http:/", kProgramDir + "http:/"},
      {"leading blank", Start::File, " http://a/", " http://a/", kProgramDir + " http://a/"},
      {"trailing line break stays", Start::File, "http://127.0.0.1/a\r\n", "http://127.0.0.1/a\r\n",
       "http://127.0.0.1/a\r\n"},
      {"trailing line break on a path", Start::File, "\\a.swf\n", "\\a.swf\n",
       kProgramDir + "\\a.swf\n"},
      {"nothing but an editor's line break", Start::File, "\r\n", "\r\n", std::nullopt},
      {"nothing but blanks", Start::File, " \t \n", " \t \n", std::nullopt},
      {"a byte-order mark and a line break", Start::File, "\xEF\xBB\xBF\r\n", "\xEF\xBB\xBF\r\n",
       std::nullopt},
      {"zero byte at position 3", Start::File, std::string("htt\0p://127.0.0.1/", 18), "htt",
       kProgramDir + "htt"},
      {"UTF-8 byte-order mark stays", Start::File, "\xEF\xBB\xBFhttp://127.0.0.1/",
       "\xEF\xBB\xBFhttp://127.0.0.1/", kProgramDir + "\xEF\xBB\xBFhttp://127.0.0.1/"},
      {"backslash path", Start::File, "\\动画.swf", "\\动画.swf", kProgramDir + "\\动画.swf"},
      {"path in a folder", Start::File, "\\文件夹\\动画.swf", "\\文件夹\\动画.swf",
       kProgramDir + "\\文件夹\\动画.swf"},
      {"no backslash, no separator", Start::File, "动画.swf", "动画.swf", kProgramDir + "动画.swf"},
      {"GBK bytes of a Chinese path", Start::File, "\\\xB6\xAF\xBB\xAD.swf", "\\动画.swf",
       kProgramDir + "\\动画.swf"},
      {"bytes neither UTF-8 nor GBK", Start::File, junk, junkDecoded, kProgramDir + junkDecoded},
      {"50 MB long", Start::File, longPath, longPath, kProgramDir + longPath},
  };
}

class StartUpTest : public ViewerTest {};

TEST_F(StartUpTest, StartFileCases) {
  for (const StartCase& c : startCases()) {
    SCOPED_TRACE(c.name);
    WorkingDirectory dir;
    switch (c.kind) {
      case Start::Missing: break;
      case Start::File: dir.write(kStartFile, c.bytes); break;
      case Start::Folder: std::filesystem::create_directory(dir.path() / kStartFile); break;
    }
    fake::Toolkit kit;
    // Set before the Viewer is made, because its constructor already resolves the start page
    // against this folder.
    kit.filesFake.programDir = kProgramDir;
    Viewer viewer(kit);
    bind(viewer);
    // Showing the window for the first time runs the start-up sequence; up to here startAddress
    // and homePage are still empty.
    viewer.main.window->setVisible(true);

    // Compared inside EXPECT_TRUE, not with EXPECT_EQ, so that a failure in the 50 MB row prints
    // sizes instead of both texts.
    EXPECT_TRUE(viewer.values.startAddress == c.address)
        << "startAddress has " << viewer.values.startAddress.size() << " bytes, expected "
        << c.address.size();
    auto& view = fake::as<fake::WebView>(viewer.main.超文本浏览框1);
    // No local page of the table is there, so those show the message instead of going.
    std::vector<std::string> went = view.navigations;
    // Joins both outcomes into one list: pages gone to and pages whose message names an address.
    // The message for a 1.txt that names nothing has no address and must not count as a
    // destination.
    for (const auto& message : view.messages) {
      if (!message.address.empty()) went.push_back(message.address);
    }
    // A 1.txt that is there and names nothing says what to write in it; nothing else does.
    const bool namesNothing = c.kind == Start::File && !c.page;
    EXPECT_EQ(std::count_if(view.messages.begin(), view.messages.end(),
                            [](const auto& m) { return m.heading == "1.txt 里没有写起始页"; }),
              namesNothing ? 1 : 0);
    if (c.page) {
      ASSERT_EQ(went.size(), 1u);
      EXPECT_TRUE(went[0] == *c.page)
          << "went to " << went[0].substr(0, 80) << " (" << went[0].size() << " bytes)";
      // A network address is expected to be opened without a message. The local pages of the table
      // do not exist, so they give one message in place of a navigation.
      EXPECT_EQ(view.messages.size(), isNetworkAddress(*c.page) ? 0u : 1u);
      // homePage takes the joined path even when the page was not found.
      EXPECT_TRUE(viewer.values.homePage == *c.page);
    } else {
      EXPECT_TRUE(went.empty());
      EXPECT_EQ(viewer.values.homePage, "");
    }
    // Whatever the file says, the rest of the sequence is the same and nothing is reported.
    EXPECT_EQ(viewer.main.window->rect(), (platform::Rect{0, 0, 1024, 768}));
    EXPECT_TRUE(kit.trayFake.shown());
    EXPECT_EQ(kit.trayFake.tip, "Zelmora");
    EXPECT_EQ(viewer.main.时钟2->interval(), 100);
    EXPECT_EQ(viewer.main.图片框2->rect(), (platform::Rect{598, 332, 406, 416}));
    EXPECT_FALSE(viewer.main.图片框2->visible());
    EXPECT_TRUE(kit.messageBoxFake.messages.empty());
    EXPECT_TRUE(kit.filesFake.writes == 0);
  }
}

// Editors end 1.txt with a line break; the page it names opens all the same, from a program
// folder with real files in it.
TEST_F(StartUpTest, LineBreakAfterALocalStartPage) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // made in the program folder ("x/" a folder)
    std::string bytes;                 // 1.txt
    std::optional<std::string> opens;  // what follows the program folder; nullopt: the message
  };
  // The rows pin down which name wins. The name exactly as written comes first, so a file whose
  // name really ends in a line break beats the one without. Otherwise blanks, tabs and line breaks
  // at the end are dropped, and components may match in another case or as GBK names, but not
  // outside the program folder. A result found by such a match is spelled as on disk with forward
  // slashes: \Lesson\Intro.HTML opens /lesson/intro.html.
  const Case cases[] = {
      {"LF", {"welcome.html"}, "\\welcome.html\n", "\\welcome.html"},
      {"CR LF", {"welcome.html"}, "\\welcome.html\r\n", "\\welcome.html"},
      {"blanks, tabs and two breaks",
       {"welcome.html"},
       "\\welcome.html \t\r\n\n",
       "\\welcome.html"},
      {"a folder", {"lesson/"}, "\\lesson\r\n", "\\lesson"},
      {"a Chinese name in GBK", {"动画.swf"}, "\\\xB6\xAF\xBB\xAD.swf\r\n", "\\动画.swf"},
      {"as written, nothing to drop", {"welcome.html"}, "\\welcome.html", "\\welcome.html"},
      {"a name that really ends in a line break",
       {"welcome.html\n", "welcome.html"},
       "\\welcome.html\n",
       "\\welcome.html\n"},
      {"only the name with the line break",
       {"welcome.html\n"},
       "\\welcome.html\n",
       "\\welcome.html\n"},
      {"missing either way", {"other.html"}, "\\welcome.html\r\n", std::nullopt},
      {"a break in the middle stays", {"welcome.html"}, "\\wel\ncome.html", std::nullopt},
      {"a leading break stays", {"welcome.html"}, "\n\\welcome.html", std::nullopt},
      // Written on Windows, where names ignore case and Chinese zips keep GBK names.
      {"another case in every component",
       {"lesson/", "lesson/intro.html"},
       "\\Lesson\\Intro.HTML\r\n",
       "/lesson/intro.html"},
      {"the name as written wins",
       {"Welcome.html", "welcome.html"},
       "\\Welcome.html",
       "\\Welcome.html"},
      {"a GBK folder from a GBK 1.txt",
       {"\xBF\xCE\xB3\xCC/", "\xBF\xCE\xB3\xCC/\xB5\xDA\xD2\xBB\xBF\xCE.html"},
       "\\\xBF\xCE\xB3\xCC\\\xB5\xDA\xD2\xBB\xBF\xCE.HTML",
       "/\xBF\xCE\xB3\xCC/\xB5\xDA\xD2\xBB\xBF\xCE.html"},
      {"a GBK folder from a UTF-8 1.txt",
       {"\xBF\xCE\xB3\xCC/", "\xBF\xCE\xB3\xCC/\xB5\xDA\xD2\xBB\xBF\xCE.html"},
       "\\课程\\第一课.html\n",
       "/\xBF\xCE\xB3\xCC/\xB5\xDA\xD2\xBB\xBF\xCE.html"},
      {"not above the program folder", {"lesson/"}, "\\..\\lesson", std::nullopt},
      {"back into the program folder in another case",
       {"lesson/"},
       "\\..\\PROGRAM\\Lesson",
       "/lesson"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory dir;
    const std::filesystem::path program = dir.path() / "program";
    std::filesystem::create_directory(program);
    for (const std::string& name : c.files) {
      // A trailing slash marks a folder. create_directory makes one level only, so a folder has to
      // stand before its files in the list, as lesson/ does before lesson/intro.html.
      if (name.back() == '/') {
        std::filesystem::create_directory(program / name.substr(0, name.size() - 1));
      } else {
        dir.write("program/" + name, "<p>lesson</p>");
      }
    }
    dir.write(kStartFile, c.bytes);
    fake::Toolkit kit;
    kit.filesFake.programDir = program.string();
    Viewer viewer(kit);
    bind(viewer);
    viewer.main.window->setVisible(true);

    auto& view = fake::as<fake::WebView>(viewer.main.超文本浏览框1);
    // Built from startAddress, which still has the line breaks at its end; the message for a
    // missing page has to carry this untrimmed path.
    const std::string asWritten = program.string() + viewer.values.startAddress;
    if (c.opens) {
      EXPECT_EQ(view.navigations, std::vector<std::string>{program.string() + *c.opens});
      EXPECT_TRUE(view.messages.empty());
      EXPECT_EQ(viewer.values.homePage, program.string() + *c.opens);
    } else {
      EXPECT_TRUE(view.navigations.empty());
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_EQ(view.messages[0].address, asWritten);
      EXPECT_EQ(view.messages[0].heading, "找不到起始页");
      EXPECT_EQ(viewer.values.homePage, asWritten);
    }
    // startAddress keeps what 1.txt says.
    EXPECT_EQ(viewer.values.startAddress.back(), c.bytes.back());
  }
}

// The rows ask for invisible characters to be written as escapes, with a legend only for those
// that occur: a path with a line feed alone must not mention 回车. Inner blanks stay as they are and
// go unexplained, while trailing ones are counted, two in the tab row.
TEST(StartPageMessage, SaysWhatWasLookedForWithBreaksShown) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
  };
  // The file name stands behind 1000 letters, so a shortened text has to lose 动画.swf and close its
  // quotation with an ellipsis.
  const std::string longPath = "/opt/" + std::string(1000, 'a') + "动画.swf\n";
  const Case cases[] = {
      {"LF",
       "/opt/z/welcome.html\n",
       {"“/opt/z/welcome.html\\n”", "\\n 是换行", "1.txt"},
       {"\n", "回车"}},
      {"CR LF",
       "/opt/z/welcome.html\r\n",
       {"“/opt/z/welcome.html\\r\\n”", "\\n 是换行", "\\r 是回车"},
       {"\r", "\n"}},
      {"tab and trailing blanks",
       "/opt/z/a.html\t  ",
       {"“/opt/z/a.html\\t  ”", "\\t 是制表符", "末尾还有 2 个空格"},
       {"\t", "换行"}},
      {"inner blanks stay blanks",
       "/opt/z/my lesson.html",
       {"“/opt/z/my lesson.html”"},
       {"空格", "（"}},
      {"other control characters",
       std::string("/opt/z/a\x01\x7F", 10),
       {"“/opt/z/a\\x01\\x7F”"},
       {"\x01", "\x7F"}},
      {"markup characters stay text", "/opt/z/<b>&amp;.html", {"“/opt/z/<b>&amp;.html”"}, {}},
      {"a very long path is cut", longPath, {"…”", "1.txt"}, {"动画.swf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartPageMessage message = missingStartPageMessage(c.path);
    EXPECT_EQ(message.heading, "找不到起始页");
    for (const std::string& part : c.contains) {
      EXPECT_NE(message.text.find(part), std::string::npos) << part << " in " << message.text;
    }
    for (const std::string& part : c.lacks) {
      EXPECT_EQ(message.text.find(part), std::string::npos) << part << " in " << message.text;
    }
    EXPECT_LT(message.text.size(), 600u);
  }
}

// Two start files compete, and only the one in the working directory may count. The page it names
// is still looked for in the program folder, so the two folders must not be mixed up.
TEST_F(StartUpTest, StartFileIsReadFromTheWorkingDirectoryNotTheProgramFolder) {
  tk.filesFake.programDir = cwd.path().string() + "/program";
  std::filesystem::create_directory(tk.filesFake.programDir);
  cwd.write("program/1.txt", "http://wrong/");
  cwd.write("1.txt", "\\page.html");
  cwd.write("program/page.html", "<p>page</p>");
  start();
  ASSERT_EQ(mainView().navigations.size(), 1u);
  EXPECT_EQ(mainView().navigations[0], tk.filesFake.programDir + "\\page.html");
}

// Takes a snapshot inside the size change that covering the screen raises, to prove that this step
// comes before the tray icon, 时钟2, the start address and the music panel's move.
TEST_F(StartUpTest, WindowCoversTheScreenBeforeAnythingElse) {
  cwd.write("1.txt", "http://127.0.0.1/");
  struct AtMove {
    bool trayShown = true;
    int watchInterval = -1;
    std::string address = "x";
    platform::Rect music;
    std::size_t navigations = 99;
  };
  std::optional<AtMove> seen;
  // The size change raised by covering the screen comes first, before the other steps.
  v.main.window->sizeChanged.bind([&] {
    // A later size change would overwrite the snapshot, so the checks below also fail if one is
    // raised after the other steps have begun.
    seen = AtMove{tk.trayFake.shown(), v.main.时钟2->interval(), v.values.startAddress,
                  v.main.图片框2->rect(), mainView().navigations.size()};
  });
  start();
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->trayShown);
  EXPECT_EQ(seen->watchInterval, 0);
  EXPECT_EQ(seen->address, "");
  EXPECT_EQ(seen->music, (platform::Rect{216, 120, 406, 416}));
  EXPECT_EQ(seen->navigations, 0u);
  EXPECT_EQ(mainView().navigations.size(), 1u);
}

// The panel keeps its size of 406 by 416 and only its corner moves: x is the width − 406 − 20, y
// the height − 416 − 20. For 1920 by 1080 that gives 1494 and 644; for 300 by 200 it gives −126
// and −236, which must stand.
TEST_F(StartUpTest, MusicPanelParkedTwentyPixelsFromTheCorner) {
  struct Case {
    int w, h;
    platform::Rect music;
  };
  const Case cases[] = {
      {1024, 768, {598, 332, 406, 416}},
      {1920, 1080, {1494, 644, 406, 416}},
      {800, 600, {374, 164, 406, 416}},
      // Smaller than the panel: it goes off the top-left edge rather than being clamped.
      {300, 200, {-126, -236, 406, 416}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    fake::Toolkit kit;
    kit.screenFake.w = c.w;
    kit.screenFake.h = c.h;
    Viewer viewer(kit);
    bind(viewer);
    viewer.main.window->setVisible(true);
    EXPECT_EQ(viewer.main.window->rect(), (platform::Rect{0, 0, c.w, c.h}));
    EXPECT_EQ(viewer.main.图片框2->rect(), c.music);
  }
}

// The start page's load is asked for as soon as the main view exists, before any other unit
// is made, so the engine starts while the window is built; the created handler then sends the
// view to the same page, and only then is the start address the program's.
TEST(StartPageHeadStart, AskedForBeforeTheOtherUnitsAreMade) {
  struct Case {
    const char* name;
    std::string bytes;                 // 1.txt
    std::optional<std::string> opens;  // what follows the program folder, or an address
    bool message;                      // the page is not there, or 1.txt names nothing: a message
  };
  const Case cases[] = {
      {"http", "http://127.0.0.1:8000/start", "http://127.0.0.1:8000/start", false},
      {"a local page", "\\start.html", "\\start.html", false},
      {"a local page with the editor's line break", "\\start.html\r\n", "\\start.html", false},
      {"a local page that is not there", "\\gone.html", std::nullopt, true},
      {"nothing but a line break", "\r\n", std::nullopt, true},
      {"empty", "", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory dir;
    const std::filesystem::path program = dir.path() / "program";
    std::filesystem::create_directory(program);
    dir.write("program/start.html", "<p>start</p>");
    dir.write(kStartFile, c.bytes);
    fake::Toolkit kit;
    kit.filesFake.programDir = program.string();
    kit.recordCalls = true;
    Viewer viewer(kit);
    auto& view = fake::as<fake::WebView>(viewer.main.超文本浏览框1);
    // rfind from position 0 can match only at the front, so this is a starts-with test. An address
    // is taken whole, while a local page gets the program folder in front.
    const std::string page =
        c.opens ? (c.opens->rfind("http", 0) == 0 ? *c.opens : program.string() + *c.opens) : "";

    // Before the window is shown: the head start only, nothing the program's rules see.
    const std::vector<std::string> first(
        kit.calls.begin(), kit.calls.begin() + std::min<std::size_t>(3, kit.calls.size()));
    // The preload has to be the third call, right after the main view exists. Where no page can be
    // opened, only its absence is checked.
    if (c.opens) {
      EXPECT_EQ(first, (std::vector<std::string>{"主窗口.create", "超文本浏览框1.create",
                                                 "超文本浏览框1.preload"}));
      EXPECT_EQ(view.preloads, std::vector<std::string>{page});
    } else {
      EXPECT_TRUE(view.preloads.empty());
    }
    // Counts over the whole construction, since the first three calls would not show a second
    // preload later on.
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "超文本浏览框1.preload"),
              c.opens ? 1 : 0);
    EXPECT_GT(kit.created.size(), 30u);
    EXPECT_TRUE(view.navigations.empty());
    // The constructor has already used 1.txt for the preload, yet these values stay empty until
    // the window is shown, so rules that look at them see no early address.
    EXPECT_EQ(viewer.values.startAddress, "");
    EXPECT_EQ(viewer.values.homePage, "");

    bind(viewer);
    viewer.main.window->setVisible(true);
    EXPECT_EQ(view.navigations,
              c.opens ? std::vector<std::string>{page} : std::vector<std::string>{});
    EXPECT_EQ(view.messages.size(), c.message ? 1u : 0u);
    EXPECT_EQ(view.preloads.size(), c.opens ? 1u : 0u);
  }
}

TEST(StartAddressRules, PrefixTest) {
  struct Case {
    const char* text;
    bool network;
  };
  const Case cases[] = {
      {"http://a", true},   {"HTTP://A", true},    {"Http://", true},    {"http://", true},
      {"http:/", false},    {"http:\\\\a", false}, {"https://a", false}, {"", false},
      {" http://a", false}, {"\\http://", false},  {"ｈttp://a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isNetworkAddress(c.text), c.network);
  }
}

// raise answers true for a close that is refused, and the menu opens in its place. Asking twice
// shows that the answer does not change after the first time.
TEST_F(ViewerTest, CloseRequestOpensTheMenuAndIsRefused) {
  start();
  EXPECT_TRUE(v.main.window->closeRequest.raise());
  EXPECT_EQ(menu().popups, 1);
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_TRUE(v.main.window->closeRequest.raise());
  EXPECT_EQ(menu().popups, 2);
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_TRUE(tk.trayFake.shown());
  EXPECT_FALSE(tk.quitCode.has_value());
}

// Goes through the icon's actions in sequence on one viewer, so the counts add up: the second
// right click expects two pop-ups in all.
TEST_F(ViewerTest, TrayLeftClickTogglesRightClickOpensTheMenu) {
  start();
  platform::Tray& tray = tk.tray();
  tray.event.raise(platform::TrayAction::LeftClick);
  EXPECT_FALSE(v.main.window->visible());
  EXPECT_EQ(menu().popups, 0);
  tray.event.raise(platform::TrayAction::LeftClick);
  EXPECT_TRUE(v.main.window->visible());
  // Showing the window again is not a second start.
  EXPECT_EQ(window().createdCount, 1);
  EXPECT_EQ(tk.trayFake.showCalls, 1);

  tray.event.raise(platform::TrayAction::RightClick);
  EXPECT_EQ(menu().popups, 1);
  EXPECT_TRUE(v.main.window->visible());

  // A right click on the icon of a hidden window opens the menu and leaves it hidden.
  tray.event.raise(platform::TrayAction::LeftClick);
  tray.event.raise(platform::TrayAction::RightClick);
  EXPECT_EQ(menu().popups, 2);
  EXPECT_FALSE(v.main.window->visible());
  tray.event.raise(platform::TrayAction::LeftClick);

  // Noted once the window is back on screen, so an action that hid the window and showed it again
  // would still be noticed through the count.
  const int changes = window().visibilityChanges;
  tray.event.raise(platform::TrayAction::Other);
  EXPECT_EQ(menu().popups, 2);
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_EQ(window().visibilityChanges, changes);
  EXPECT_FALSE(window().minimized);
}

// Hidden is out of reach but through the tray icon: without a host showing it, the window
// is minimized instead (a task bar or the window manager brings it back).
TEST_F(ViewerTest, HidingWaitsForATrayHostElseMinimizes) {
  struct Case {
    const char* name;
    bool host;
    std::function<void()> act;
    bool visible;
    bool minimized;
  };
  auto menuItem = [&] { ASSERT_TRUE(menu().choose("隐藏窗体")); };
  auto trayClick = [&] { tk.tray().event.raise(platform::TrayAction::LeftClick); };
  const Case cases[] = {
      {"隐藏窗体 with a host", true, menuItem, false, false},
      {"tray click with a host", true, trayClick, false, false},
      {"隐藏窗体 without a host", false, menuItem, true, true},
      {"tray click without a host", false, trayClick, true, true},
  };
  start();
  // The rows share one viewer and expect a visible window at their start. minimized is reset by
  // hand, and a hidden window is brought back by running the same command again at the end of its
  // row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window().minimized = false;
    tk.trayFake.setHost(c.host);
    c.act();
    EXPECT_EQ(v.main.window->visible(), c.visible);
    EXPECT_EQ(window().minimized, c.minimized);
    // The same command brings a hidden window back.
    if (!c.visible) {
      c.act();
      EXPECT_TRUE(v.main.window->visible());
    }
  }
}

// Covers a host that leaves after the window was hidden, which a check made at the moment of
// hiding cannot catch.
TEST_F(ViewerTest, AHostThatGoesBringsTheHiddenWindowBack) {
  start();
  ASSERT_TRUE(tk.tray().hostShowsIcon());
  ASSERT_TRUE(menu().choose("隐藏窗体"));
  ASSERT_FALSE(v.main.window->visible());
  tk.trayFake.setHost(false);
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_FALSE(window().minimized);
  // A host coming or going while the window is in sight changes nothing.
  const int changes = window().visibilityChanges;
  tk.trayFake.setHost(true);
  tk.trayFake.setHost(false);
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_EQ(window().visibilityChanges, changes);
  EXPECT_EQ(window().createdCount, 1);
}

// The handler put on closeRequest records whether quitting takes the route of a close request. It
// must not, as the viewer answers such a request by opening the menu and staying.
TEST_F(ViewerTest, QuitTakesTheIconDownAndEndsWithZero) {
  start();
  ASSERT_TRUE(tk.trayFake.shown());
  bool closeAsked = false;
  v.main.window->closeRequest.bind([&] {
    closeAsked = true;
    return true;
  });
  ASSERT_TRUE(menu().choose("退出"));
  EXPECT_FALSE(tk.trayFake.shown());
  ASSERT_TRUE(tk.quitCode.has_value());
  EXPECT_EQ(*tk.quitCode, 0);
  EXPECT_FALSE(closeAsked);
  EXPECT_EQ(tk.run(), 0);
}

// The quit is asked for beforehand, so the fake loop returns at once and runViewer can be run from
// start to end. An unusual code such as 3 shows that the loop's answer is passed on rather than a
// fixed 0.
TEST(RunViewer, ShowsTheWindowRunsTheStartUpAndAnswersTheLoopsCode) {
  WorkingDirectory dir;
  dir.write(kStartFile, "http://127.0.0.1/");
  fake::Toolkit kit;
  kit.quit(3);  // the loop's code, whatever it is, is the program's
  EXPECT_EQ(runViewer(kit), 3);
  // The tray icon proves that runViewer showed the window itself, since the icon comes with the
  // start-up sequence.
  EXPECT_TRUE(kit.trayFake.shown());
  EXPECT_EQ(kit.trayFake.tip, "Zelmora");
  // The window was created first, then its units.
  ASSERT_FALSE(kit.created.empty());
  EXPECT_EQ(kit.created.front().kind, "window");
}

}  // namespace
}  // namespace zelmora::testing
