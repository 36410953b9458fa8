/*
 * Drives the main view, either with one browser command or with an address taken from the start
 * page, a drive letter or a chosen file. The open and copy commands share one dialog that keeps
 * its settings and file name between uses, so a file picked in onOpenFile can be the source in
 * onCopyFile, and the order of the dialog calls matters.
 */
#include "browse/commands.h"

namespace zelmora::browse {

const char* const kOpenFilter =
    "SWF 文件|*.SWF|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|"
    "GIF 文件|*.GIF|JPEG 文件|*.jpg|PNG 文件|*.PNG|所有文件(*.*)|*.*";
const char* const kCopyList = kSaveAsList;

namespace {

void mainViewCommand(View& v, platform::BrowserCommand command) {
  v.超文本浏览框1.command(command);
}

}  // namespace

void navigateMainView(platform::WebView& view, const std::string& address) {
  if (address.empty()) return;
  view.navigate(address);
}

void onBack(View& v) { mainViewCommand(v, platform::BrowserCommand::Back); }
void onForward(View& v) { mainViewCommand(v, platform::BrowserCommand::Forward); }
void onStop(View& v) { mainViewCommand(v, platform::BrowserCommand::Stop); }
void onRefresh(View& v) { mainViewCommand(v, platform::BrowserCommand::Refresh); }
void onMainViewHistoryChanged(View& v) {
  v.超级按钮1.setEnabled(v.超文本浏览框1.canGoBack());
  v.超级按钮2.setEnabled(v.超文本浏览框1.canGoForward());
}

void onHome(View& v) {
  navigateMainView(v.超文本浏览框1, v.homePage.empty() ? std::string("about:blank") : v.homePage);
}
void onSavePage(View& v) { mainViewCommand(v, platform::BrowserCommand::SaveAs); }

void onToolbarDriveChanged(View& v) { v.超文本浏览框1.navigate(v.驱动器框1.drive() + ":\\"); }

void onOpenFile(View& v) {
  platform::FileDialog& dialog = v.通用对话框1;
  dialog.setKind(platform::FileDialog::Kind::Open);
  dialog.setFilter(kOpenFilter);
  dialog.setTitle("打开");
  dialog.show();
  // Stored even when empty, so a cancel also clears the earlier openedFile.
  v.openedFile = dialog.fileName();
  // A cancel leaves the name empty, and the lesson on screen stays.
  navigateMainView(v.超文本浏览框1, v.openedFile);
}

void onCopyFile(View& v) {
  platform::FileDialog& dialog = v.通用对话框1;
  // Read before show(), because a confirmed dialog holds the target's name instead.
  const std::string source = dialog.fileName();
  dialog.setKind(platform::FileDialog::Kind::Save);
  dialog.setTitle("保存");
  dialog.setAlternateFilter(kCopyList);
  if (dialog.show()) {
    v.copyTarget = dialog.fileName();
    // copy() refuses a source that names the same file as the target, so the user's file
    // cannot be truncated by copying it onto itself.
    const bool copied = v.files.copy(source, v.copyTarget);
    v.messageBox.show(copied ? "复制成功" : "复制失败", "", platform::MessageBox::Icon::None);
  }
  // Runs on cancel too. Unless the dialog gets a new name first, the next copy starts from an
  // empty source.
  dialog.setFileName("");
}

}  // namespace zelmora::browse
