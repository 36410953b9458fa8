/*
 * Builds the URL dialog and keeps the open one: open() runs the factory, stores the result, lets
 * the binder connect its events, then returns it.
 */
#include "model/add-url-dialog.h"

#include <algorithm>

namespace zelmora {
namespace {

platform::UnitDesign captioned(const char* name, platform::Rect rect, const char* caption) {
  platform::UnitDesign s;
  s.name = name;
  s.rect = rect;
  s.caption = caption;
  return s;
}

}  // namespace

std::unique_ptr<AddUrlDialog> createAddUrlDialog(platform::Toolkit& tk, platform::Window* owner,
                                                 std::optional<platform::Rect> over) {
  auto d = std::make_unique<AddUrlDialog>();
  platform::WindowDesign ws;
  ws.name = "添加 URL";
  ws.title = "添加 URL";
  ws.rect = {50, 50, 365, 79};
  if (over) {
    const platform::Screen& screen = tk.screen();
    // Centres, then clamps: over at left 100, 800 wide, gives 100 + (800 - 365) / 2 = 317. The
    // inner max keeps the upper bound from falling below 0 on a screen smaller than the dialog,
    // which std::clamp does not allow.
    ws.rect.left = std::clamp(over->left + (over->width - ws.rect.width) / 2, 0,
                              std::max(0, screen.width() - ws.rect.width));
    ws.rect.top = std::clamp(over->top + (over->height - ws.rect.height) / 2, 0,
                             std::max(0, screen.height() - ws.rect.height));
  }
  ws.resizable = false;
  ws.owner = owner;
  d->window = tk.createWindow(ws);
  platform::Container& w = *d->window;
  // The label keeps a margin from the window's left edge.
  d->标签1 = tk.createLabel(w, captioned("标签1", {6, 10, 76, 16}, "输入网络URL:"));
  d->编辑框1 = tk.createEditBox(w, captioned("编辑框1", {84, 8, 268, 20}, ""));
  d->按钮1 = tk.createButton(w, captioned("按钮1", {208, 32, 54, 20}, "确定"));
  d->按钮2 = tk.createButton(w, captioned("按钮2", {296, 32, 54, 20}, "取消"));
  d->window->setVisible(true);
  return d;
}

AddUrlDialog& AddUrlDialogHolder::open(std::optional<platform::Rect> over) {
  // The new dialog is built before the assignment destroys the old one, so references from an
  // earlier open() end here.
  dialog_ = createAddUrlDialog(toolkit_, &owner_, over);
  // Without a binder the dialog still opens, with no events bound.
  if (binder_) binder_(*dialog_);
  return *dialog_;
}

}  // namespace zelmora
