/*
 * Turns a key press on the main window into an action in two steps: keyActionOf looks the key up
 * in a table, then onMainWindowKeyDown picks the view and runs the action on it. Ctrl+L is the
 * exception, as it works on the toolbar and its shared countdown.
 */
#include "browse/keys.h"

#include "browse/countdown.h"
#include "browse/layouts.h"
#include "browse/toolbar.h"

namespace zelmora::browse {
namespace {

using platform::BrowserCommand;

struct KeyBinding {
  unsigned keyCode;
  unsigned modifiers;
  KeyAction action;
};

// Modifiers are compared whole, so each accepted combination needs its own row: Ctrl+Shift+plus
// has one, while Ctrl+Shift+R matches nothing.
constexpr KeyBinding kKeyBindings[] = {
    {platform::kKeyF5, platform::kNoModifier, KeyAction::Refresh},
    {'R', platform::kControl, KeyAction::Refresh},
    {platform::kKeyEscape, platform::kNoModifier, KeyAction::Stop},
    {platform::kKeyLeft, platform::kAlt, KeyAction::Back},
    {platform::kKeyBackspace, platform::kNoModifier, KeyAction::Back},
    {platform::kKeyRight, platform::kAlt, KeyAction::Forward},
    {'L', platform::kControl, KeyAction::Address},
    {platform::kKeyPlus, platform::kControl, KeyAction::ZoomIn},
    {platform::kKeyPlus, platform::kControl | platform::kShift, KeyAction::ZoomIn},
    {platform::kKeyMinus, platform::kControl, KeyAction::ZoomOut},
    {'0', platform::kControl, KeyAction::ZoomReset},
    {'F', platform::kControl, KeyAction::Find},
};

void goToAddressBox(View& v) {
  const platform::MenuItem* toolbar = v.菜单.item("工具栏");
  // With the mark cleared, onTimer1Tick would not hide the toolbar again once it was shown here.
  if (!toolbar || !toolbar->checked()) return;
  applyShownLayout(v);
  // A hidden toolbar leaves the countdown at 0, and without this refill the next tick could hide
  // the box again.
  writeCountdown(v.hideCountdown, kCountdownFull);
  v.搜索框.focus();
  v.搜索框.selectAll();
}

}  // namespace

std::optional<KeyAction> keyActionOf(unsigned keyCode, unsigned modifiers) {
  for (const KeyBinding& b : kKeyBindings) {
    if (b.keyCode == keyCode && b.modifiers == modifiers) return b.action;
  }
  return std::nullopt;
}

bool onMainWindowKeyDown(View& v, unsigned keyCode, unsigned modifiers) {
  const std::optional<KeyAction> action = keyActionOf(keyCode, modifiers);
  if (!action) return false;
  // Visibility is tested too, so a hidden favorites view that still reports the focus gets no
  // command.
  platform::WebView& view =
      v.收藏夹浏览框.visible() && v.收藏夹浏览框.hasFocus() ? v.收藏夹浏览框 : v.超文本浏览框1;
  switch (*action) {
    case KeyAction::Refresh: view.command(BrowserCommand::Refresh); break;
    case KeyAction::Stop: view.command(BrowserCommand::Stop); break;
    case KeyAction::Back: view.command(BrowserCommand::Back); break;
    case KeyAction::Forward: view.command(BrowserCommand::Forward); break;
    case KeyAction::Address: goToAddressBox(v); break;
    case KeyAction::ZoomIn: view.setZoom(platform::steppedZoom(view.zoom(), 1)); break;
    case KeyAction::ZoomOut: view.setZoom(platform::steppedZoom(view.zoom(), -1)); break;
    case KeyAction::ZoomReset: view.setZoom(100); break;
    case KeyAction::Find: view.showFindBar(); break;
  }
  // A bound key is swallowed even if its action did nothing, as Ctrl+L with the toolbar unchecked.
  return true;
}

}  // namespace zelmora::browse
