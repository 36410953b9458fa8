#include "player/playlist.h"

#include <optional>
#include <string>

#include "player/playlist-file.h"

namespace zelmora::player {
namespace {

void insertAtSelection(platform::ReportList& list, const std::string& title) {
  list.insertRow(list.selection(), title, kRowImage);
}

}  // namespace

void addLocalAudio(View& v) {
  platform::FileDialog& dialog = v.通用对话框2;
  dialog.show();
  insertAtSelection(v.超级列表框1, dialog.fileName());
  v.超级按钮7.setEnabled(true);
  // Keeps this name from still being in the dialog at the next call.
  dialog.setFileName("");
}

void popUpAddMenu(View& v) { v.添加.popupAtPointer(); }

// Over the music panel, where the list it adds to is (the window lies at the screen's corner).
void openAddUrlDialog(View& v) { v.addUrl.open(v.图片框2.rect()); }

void addTypedUrl(View& v) {
  if (!v.addUrl) return;
  // The text has to be read before closeAddUrlDialog destroys the window that holds it.
  insertAtSelection(v.超级列表框1, v.addUrl->编辑框1->text());
  v.超级按钮7.setEnabled(true);
  closeAddUrlDialog(v);
}

void closeAddUrlDialog(View& v) { v.addUrl.close(); }

void deleteSelectedRow(View& v) {
  platform::ReportList& list = v.超级列表框1;
  list.deleteRow(list.selection());
}

void deleteAllRows(View& v) { v.超级列表框1.clear(); }

void saveTrackList(View& v) {
  v.playlistText = playlistTextOf(v.超级列表框1);
  writeListFile(v);
  v.超级按钮7.setEnabled(false);
}

void writeListFile(View& v) {
  std::string fileName = v.savedListFile;
  platform::FileDialog& dialog = v.通用对话框1;
  // openTrackList sets up this same dialog for opening, so kind, title and filter are set afresh.
  dialog.setKind(platform::FileDialog::Kind::Save);
  dialog.setTitle("保存");
  dialog.setFilter(std::string(kListFilter));
  // Only a successful save fills savedListFile, so opening a list does not change where later
  // saves go.
  if (fileName.empty()) {
    dialog.setTitle("请输入欲保存到的文本文件名：");
    dialog.setKind(platform::FileDialog::Kind::Save);
    if (!dialog.show()) return;
    fileName = dialog.fileName();
  }
  std::string bytes = v.codec.encode(listFileLine(v.playlistText));
  // Written beside the target and put in its place only when complete, so a failed save
  // keeps the list already on disk.
  if (fileName.empty() || !v.files.write(fileName, bytes)) {
    // A confirmed but empty name also ends here, without a write being tried.
    v.messageBox.show(std::string(kSaveFailed), "错误", platform::MessageBox::Icon::Error);
    return;
  }
  v.savedListFile = fileName;
  v.window.setTitle("记事本 - " + fileName);
}

void openTrackList(View& v) {
  platform::FileDialog& dialog = v.通用对话框1;
  dialog.setKind(platform::FileDialog::Kind::Open);
  dialog.setTitle("打开");
  dialog.setFilter(std::string(kListFilter));
  std::string fileName;
  if (dialog.show()) {
    fileName = dialog.fileName();
    v.超级按钮7.setEnabled(true);
  }
  platform::ReportList& list = v.超级列表框1;
  list.clear();
  if (fileName.empty()) return;
  std::optional<std::string> bytes = v.files.read(fileName);
  if (!bytes) return;
  // Each line at the selection in turn, in one step: the list was emptied and inserting does
  // not select, so the rows come out in file order.
  platform::TextRows rows;
  rows.text = v.codec.decode(*bytes);
  bytes.reset();
  rows.rows = listFileRows(rows.text);
  list.insertRows(list.selection(), std::move(rows), kRowImage);
}

}  // namespace zelmora::player
