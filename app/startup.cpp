#include "app/startup.h"

#include <array>
#include <cmath>
#include <optional>

#include "platform/address.h"

namespace zelmora {
namespace {

bool isTrailingBlank(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && isTrailingBlank(text.back())) text.remove_suffix(1);
  return text;
}

// How much of a path the message shows; a 1.txt of megabytes must not make a page of them.
constexpr std::size_t kShownPathBytes = 300;

// How a character the eye cannot see is written in the message, and what the message says it
// is. Escapes rather than control pictures: the fonts draw those too small to read.
struct Mark {
  char c;
  const char* mark;
  const char* meaning;
};
constexpr std::array<Mark, 3> kMarks{{
    {'\r', "\\r", "回车"},
    {'\n', "\\n", "换行"},
    {'\t', "\\t", "制表符"},
}};

void appendHexEscape(std::string& out, unsigned char c) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0xF];
}

// Where a start address sends the main view, as the created handler does it.
struct StartPlan {
  std::string homePage;  // empty: the view goes nowhere
  std::string found;     // what the view loads; empty with a homePage: the message instead
};

StartPlan planStart(std::string_view address, platform::Files& files) {
  if (address.empty()) return {};
  const std::string page = startPage(address, files.programDirectory());
  if (isNetworkAddress(page)) return {page, page};
  // A line break or a byte-order mark alone is what an editor saves for an empty 1.txt: no
  // start page, not the program folder's listing.
  if (namesNothing(address)) return {};
  std::string found = existingStartPage(page, files);
  if (found.empty()) return {page, {}};
  return {found, found};
}

}  // namespace

std::string readStartAddress(platform::Toolkit& toolkit) {
  std::optional<std::string> bytes = toolkit.files().read(kStartFile);
  if (!bytes) return {};
  // A zero byte ends the text. Neither UTF-8 nor GBK uses 0 inside a character, so cutting the
  // bytes before decoding cuts the text at the same place.
  std::string_view raw = *bytes;
  if (std::size_t zero = raw.find('\0'); zero != std::string_view::npos) raw = raw.substr(0, zero);
  if (raw.empty()) return {};
  return toolkit.codec().decode(raw);
}

bool isNetworkAddress(std::string_view address) {
  constexpr std::string_view kScheme = "http://";
  std::string_view head = address.substr(0, kScheme.size());
  if (head.size() != kScheme.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char c = head[i];
    // Only ASCII capitals fold; a byte of a multi-byte character is never one of them.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

std::string startPage(std::string_view address, std::string_view programDirectory) {
  if (isNetworkAddress(address)) return std::string(address);
  // The address's own leading backslash is what separates it from the folder.
  std::string page(programDirectory);
  page += address;
  return page;
}

std::string existingStartPage(std::string_view page, platform::Files& files) {
  // The start page is the program folder followed by the address, so it names no drive.
  const std::vector<platform::Drive> noDrives;
  if (files.exists(platform::localPath(page, noDrives))) return std::string(page);
  const std::string_view trimmed = withoutTrailingBlanks(page);
  const bool trims = trimmed.size() != page.size() && !trimmed.empty();
  if (trims && files.exists(platform::localPath(trimmed, noDrives))) return std::string(trimmed);
  // Only now, when neither exists as written: a tutorial made on Windows names its files in
  // any case.
  const std::string folder = files.programDirectory();
  const std::string within = folder.empty() ? "/" : folder;
  if (auto found = files.windowsName(platform::localPath(page, noDrives), within)) return *found;
  if (!trims) return {};
  return files.windowsName(platform::localPath(trimmed, noDrives), within).value_or("");
}

StartPageMessage missingStartPageMessage(std::string_view path) {
  // Cut at a character's start, so the shown part stays valid UTF-8.
  std::size_t end = path.size();
  if (end > kShownPathBytes) {
    end = kShownPathBytes;
    while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
  }
  std::size_t blanks = 0;
  if (end == path.size()) {
    while (blanks < end && path[end - 1 - blanks] == ' ') ++blanks;
  }

  std::string shown;
  std::array<bool, kMarks.size()> used{};
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    bool marked = false;
    for (std::size_t k = 0; k < kMarks.size(); ++k) {
      if (path[i] != kMarks[k].c) continue;
      shown += kMarks[k].mark;
      used[k] = true;
      marked = true;
    }
    if (marked) continue;
    if (c < 0x20 || c == 0x7F) {
      appendHexEscape(shown, c);
    } else {
      shown += path[i];
    }
  }
  if (end < path.size()) shown += "…";

  std::string legend;
  for (std::size_t k = 0; k < kMarks.size(); ++k) {
    if (!used[k]) continue;
    if (!legend.empty()) legend += "，";
    legend += std::string(kMarks[k].mark) + " 是" + kMarks[k].meaning;
  }
  if (blanks > 0) {
    if (!legend.empty()) legend += "，";
    legend += "末尾还有 " + std::to_string(blanks) + " 个空格";
  }

  StartPageMessage message;
  message.heading = "找不到起始页";
  message.text = "找不到 1.txt 里写的起始页。程序找的是“" + shown + "”，那里没有这个文件或文件夹";
  if (!legend.empty()) message.text += "（" + legend + "）";
  message.text += "。请改正 1.txt 里的地址。";
  return message;
}

bool namesNothing(std::string_view address) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (address.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    address.remove_prefix(kByteOrderMark.size());
  return withoutTrailingBlanks(address).empty();
}

StartPageMessage emptyStartFileMessage() {
  StartPageMessage message;
  message.heading = "1.txt 里没有写起始页";
  message.text =
      "程序文件夹里的 1.txt 是空的，所以没有可以显示的起始页。请在 1.txt 里写上起始页的地址："
      "程序文件夹里的文件以反斜杠开头，比如“\\动画.swf”或“\\文件夹\\动画.swf”；"
      "网上的文件写完整的网址，比如“http://www.example.com/1.swf”。";
  return message;
}

void onMainWindowCreated(Viewer& v) {
  platform::Toolkit& tk = v.toolkit;
  const MainWindow& m = v.main;

  const int width = tk.screen().width();
  const int height = tk.screen().height();
  m.window->move({0, 0, width, height});

  tk.tray().show(kTrayTip);

  m.时钟2->setInterval(kWatchPeriodMs);

  v.values.startAddress = readStartAddress(tk);

  // Visual styles: the toolkit loads its style sheet when it starts, so there is nothing to
  // switch on here.

  const platform::Rect music = m.图片框2->rect();
  const double left = static_cast<double>(width) - music.width - 20;
  const double top = static_cast<double>(height) - music.height - 20;
  m.图片框2->move({static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)), {}, {}});

  const StartPlan plan = planStart(v.values.startAddress, tk.files());
  if (plan.homePage.empty()) {
    // The author has made the file and not yet written in it: say what goes there.
    if (namesNothing(v.values.startAddress) &&
        tk.files().facts(kStartFile).kind == platform::FileFacts::Kind::Regular) {
      const StartPageMessage message = emptyStartFileMessage();
      m.超文本浏览框1->showMessage("", message.heading, message.text);
    }
    return;
  }
  v.values.homePage = plan.homePage;
  if (plan.found.empty()) {
    const StartPageMessage message =
        missingStartPageMessage(platform::localPath(plan.homePage, std::vector<platform::Drive>{}));
    m.超文本浏览框1->showMessage(plan.homePage, message.heading, message.text);
    return;
  }
  m.超文本浏览框1->navigate(plan.found);
}

void preloadStartPage(platform::Toolkit& toolkit, platform::WebView& mainView) {
  // The created handler reads 1.txt again and decides; this only gives the page's load a head
  // start while the rest of the window is built, the web process starting meanwhile.
  const StartPlan plan = planStart(readStartAddress(toolkit), toolkit.files());
  if (!plan.found.empty()) mainView.preload(plan.found);
}

bool onMainWindowCloseRequest(Viewer& v) {
  v.main.菜单->popupAtPointer();
  return true;
}

void toggleMainWindow(Viewer& v) {
  platform::Window& window = *v.main.window;
  if (!window.visible()) {
    window.setVisible(true);
    return;
  }
  if (v.toolkit.tray().hostShowsIcon()) {
    window.setVisible(false);
  } else {
    window.minimize();
  }
}

void onTrayEvent(Viewer& v, platform::TrayAction action) {
  switch (action) {
    case platform::TrayAction::LeftClick: toggleMainWindow(v); break;
    case platform::TrayAction::RightClick: v.main.菜单->popupAtPointer(); break;
    case platform::TrayAction::Other: break;
  }
}

void onTrayHostChanged(Viewer& v) {
  if (v.toolkit.tray().hostShowsIcon() || v.main.window->visible()) return;
  v.main.window->setVisible(true);
}

void on退出Clicked(Viewer& v) {
  v.toolkit.tray().remove();
  v.toolkit.quit(0);
}

}  // namespace zelmora
