#pragma once
// The dialog "添加 URL": its units by their catalogue names, its factory, and the one place it
// lives while it is open.

#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit.h"

namespace zelmora {

struct AddUrlDialog {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::Label> 标签1;
  std::unique_ptr<platform::EditBox> 编辑框1;
  std::unique_ptr<platform::Button> 按钮1;  // "确定"
  std::unique_ptr<platform::Button> 按钮2;  // "取消"
};

// Creates the dialog, shown, with an empty edit box, kept above owner while open (not modal);
// no event bound. Placed at its design place (50, 50), or centred over the rectangle `over`
// (screen coordinates) and kept on the screen.
std::unique_ptr<AddUrlDialog> createAddUrlDialog(platform::Toolkit& toolkit,
                                                 platform::Window* owner = nullptr,
                                                 std::optional<platform::Rect> over = {});

// The open dialog, if any. open() makes a fresh one through the factory and hands it to the
// binder (the binding table) before anyone else sees it, so every dialog that ever shows has
// its events bound; close() destroys it.
class AddUrlDialogHolder {
 public:
  using Binder = std::function<void(AddUrlDialog&)>;

  // Each dialog is kept above owner, the main window.
  AddUrlDialogHolder(platform::Toolkit& toolkit, platform::Window& owner)
      : toolkit_(toolkit), owner_(owner) {}

  void setBinder(Binder binder) { binder_ = std::move(binder); }

  // Replaces a dialog still open; the new one lies centred over `over` (screen coordinates).
  AddUrlDialog& open(std::optional<platform::Rect> over = {});
  void close() { dialog_.reset(); }

  explicit operator bool() const { return dialog_ != nullptr; }
  AddUrlDialog* operator->() const { return dialog_.get(); }
  AddUrlDialog& operator*() const { return *dialog_; }

 private:
  platform::Toolkit& toolkit_;
  platform::Window& owner_;
  Binder binder_;
  std::unique_ptr<AddUrlDialog> dialog_;
};

}  // namespace zelmora
