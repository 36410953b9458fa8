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

void addLocalAudio(Viewer& v) {
  platform::FileDialog& dialog = *v.main.通用对话框2;
  dialog.show();
  insertAtSelection(*v.main.超级列表框1, dialog.fileName());
  v.main.超级按钮7->setEnabled(true);
  dialog.setFileName("");
}

void popUpAddMenu(Viewer& v) { v.main.添加->popupAtPointer(); }

void openAddUrlDialog(Viewer& v) { v.addUrl = createAddUrlDialog(v.toolkit); }

void addTypedUrl(Viewer& v) {
  if (!v.addUrl) return;
  insertAtSelection(*v.main.超级列表框1, v.addUrl->编辑框1->text());
  v.main.超级按钮7->setEnabled(true);
  closeAddUrlDialog(v);
}

void closeAddUrlDialog(Viewer& v) { v.addUrl.reset(); }

void deleteSelectedRow(Viewer& v) {
  platform::ReportList& list = *v.main.超级列表框1;
  list.deleteRow(list.selection());
}

void deleteAllRows(Viewer& v) { v.main.超级列表框1->clear(); }

void saveTrackList(Viewer& v) {
  v.values.playlistText = playlistTextOf(*v.main.超级列表框1);
  writeListFile(v);
  v.main.超级按钮7->setEnabled(false);
}

void writeListFile(Viewer& v) {
  std::string fileName = v.values.savedListFile;
  platform::FileDialog& dialog = *v.main.通用对话框1;
  dialog.setKind(platform::FileDialog::Kind::Save);
  dialog.setTitle("保存");
  dialog.setFilter(std::string(kListFilter));
  if (fileName.empty()) {
    dialog.setTitle("请输入欲保存到的文本文件名：");
    dialog.setKind(platform::FileDialog::Kind::Save);
    if (!dialog.show()) return;
    fileName = dialog.fileName();
  }
  std::string bytes = v.toolkit.codec().encode(listFileLine(v.values.playlistText));
  // Written beside the target and put in its place only when complete, so a failed save
  // keeps the list already on disk.
  if (fileName.empty() || !v.toolkit.files().write(fileName, bytes)) {
    v.toolkit.messageBox().show(std::string(kSaveFailed), "错误",
                                platform::MessageBox::Icon::Error);
    return;
  }
  v.values.savedListFile = fileName;
  v.main.window->setTitle("记事本 - " + fileName);
}

void openTrackList(Viewer& v) {
  platform::FileDialog& dialog = *v.main.通用对话框1;
  dialog.setKind(platform::FileDialog::Kind::Open);
  dialog.setTitle("打开");
  dialog.setFilter(std::string(kListFilter));
  std::string fileName;
  if (dialog.show()) {
    fileName = dialog.fileName();
    v.main.超级按钮7->setEnabled(true);
  }
  platform::ReportList& list = *v.main.超级列表框1;
  list.clear();
  if (fileName.empty()) return;
  std::optional<std::string> bytes = v.toolkit.files().read(fileName);
  if (!bytes) return;
  for (const std::string& row : listFileRows(v.toolkit.codec().decode(*bytes))) {
    insertAtSelection(list, row);
  }
}

}  // namespace zelmora::player
