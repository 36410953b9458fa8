#include "app/startup.h"

#include <cmath>
#include <optional>

namespace zelmora {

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

void onMainWindowCreated(Viewer& v) {
  platform::Toolkit& tk = v.toolkit;
  MainWindow& m = v.main;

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

  if (v.values.startAddress.empty()) return;
  m.超文本浏览框1->navigate(startPage(v.values.startAddress, tk.files().programDirectory()));
}

bool onMainWindowCloseRequest(Viewer& v) {
  v.main.菜单->popupAtPointer();
  return true;
}

void onTrayEvent(Viewer& v, platform::TrayAction action) {
  switch (action) {
    case platform::TrayAction::LeftClick:
      v.main.window->setVisible(!v.main.window->visible());
      break;
    case platform::TrayAction::RightClick:
      v.main.菜单->popupAtPointer();
      break;
    case platform::TrayAction::Other:
      break;
  }
}

void on退出Clicked(Viewer& v) {
  v.toolkit.tray().remove();
  v.toolkit.quit(0);
}

}  // namespace zelmora
