#include "browse/commands.h"

namespace zelmora::browse {

const char* const kOpenFilter =
    "SWF 文件|*.SWF|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|"
    "GIF 文件|*.GIF|JPEG 文件|*.jpg|PNG 文件|*.PNG|所有文件(*.*)|*.*";
const char* const kCopyList =
    "所有文件(*.*)|*.*|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|"
    "GIF 文件|*.GIF|JPEG 文件|*.jpg|PNG 文件|*.PNG|SWF 文件|*.SWF";

namespace {

void mainViewCommand(Viewer& v, platform::BrowserCommand command) {
  v.main.超文本浏览框1->command(command);
}

}  // namespace

void onBack(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::Back); }
void onForward(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::Forward); }
void onStop(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::Stop); }
void onRefresh(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::Refresh); }
void onHome(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::Home); }
void onSavePage(Viewer& v) { mainViewCommand(v, platform::BrowserCommand::SaveAs); }

void onToolbarDriveChanged(Viewer& v) {
  v.main.超文本浏览框1->navigate(v.main.驱动器框1->drive() + ":\\");
}

void onOpenFile(Viewer& v) {
  platform::FileDialog& dialog = *v.main.通用对话框1;
  dialog.setKind(platform::FileDialog::Kind::Open);
  dialog.setFilter(kOpenFilter);
  dialog.setTitle("打开");
  // A cancel still navigates, to whatever the dialog then holds.
  dialog.show();
  v.values.openedFile = dialog.fileName();
  v.main.超文本浏览框1->navigate(v.values.openedFile);
}

void onCopyFile(Viewer& v) {
  platform::FileDialog& dialog = *v.main.通用对话框1;
  const std::string source = dialog.fileName();
  dialog.setKind(platform::FileDialog::Kind::Save);
  dialog.setTitle("保存");
  dialog.setAlternateFilter(kCopyList);
  if (dialog.show()) {
    v.values.copyTarget = dialog.fileName();
    // copy() refuses a source that names the same file as the target, so the user's file
    // cannot be truncated by copying it onto itself.
    const bool copied = v.toolkit.files().copy(source, v.values.copyTarget);
    v.toolkit.messageBox().show(copied ? "复制成功" : "复制失败", "",
                                platform::MessageBox::Icon::None);
  }
  dialog.setFileName("");
}

}  // namespace zelmora::browse
