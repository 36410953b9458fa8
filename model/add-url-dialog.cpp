/*
 * Builds the dialog's window with its controls and keeps at most one such dialog in the holder.
 * Each open() makes a new dialog and binds it again, as no binding carries over from the last one.
 */
#include "model/add-url-dialog.h"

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

std::unique_ptr<AddUrlDialog> createAddUrlDialog(platform::Toolkit& tk, platform::Window* owner) {
  auto d = std::make_unique<AddUrlDialog>();
  platform::WindowDesign ws;
  ws.name = "添加 URL";
  ws.title = "添加 URL";
  ws.rect = {50, 50, 365, 79};
  ws.resizable = false;
  ws.owner = owner;
  d->window = tk.createWindow(ws);
  platform::Container& w = *d->window;
  // The label keeps a margin from the window's left edge.
  d->标签1 = tk.createLabel(w, captioned("标签1", {6, 10, 76, 16}, "输入网络URL:"));
  d->编辑框1 = tk.createEditBox(w, captioned("编辑框1", {84, 8, 268, 20}, ""));
  d->按钮1 = tk.createButton(w, captioned("按钮1", {208, 32, 54, 20}, "确定"));
  d->按钮2 = tk.createButton(w, captioned("按钮2", {296, 32, 54, 20}, "取消"));
  // Shown last, so the window does not appear half filled.
  d->window->setVisible(true);
  return d;
}

AddUrlDialog& AddUrlDialogHolder::open() {
  // The new dialog is complete before the assignment destroys the old one. References from an
  // earlier open() dangle afterwards.
  dialog_ = createAddUrlDialog(toolkit_, &owner_);
  if (binder_) binder_(*dialog_);
  return *dialog_;
}

}  // namespace zelmora
