#pragma once
// The music panel's playlist: adding and deleting rows, the "添加 URL" dialog and the list file.
// Every row goes in at the list's current selection (appended with none) with image index 3,
// and inserting never selects.

#include <string_view>

#include "player/view.h"

namespace zelmora::player {

inline constexpr int kRowImage = 3;
inline constexpr std::string_view kListFilter = "TXT 文件|*.TXT|所有文件(*.*)|*.*|";
inline constexpr std::string_view kSaveFailed = "保存文件失败！";

// 按钮2 "添加" or "添加本地音频": shows 通用对话框2 (answer not looked at), inserts its file
// name (empty after a cancel), enables 超级按钮7, empties the dialog's file name.
void addLocalAudio(View& view);

// 超级列表框1 right button down: the "添加" menu at the pointer.
void popUpAddMenu(View& view);

// "添加网络URL": a fresh "添加 URL" window in view.addUrl, replacing one still open. The
// binding table binds its "确定" to addTypedUrl and its "取消" to closeAddUrlDialog as the
// holder makes it.
void openAddUrlDialog(View& view);
// "确定": inserts 编辑框1's text exactly as typed, enables 超级按钮7, closes the dialog.
void addTypedUrl(View& view);
// "取消": destroys the dialog; nothing else changes.
void closeAddUrlDialog(View& view);

// "删除选中": deletes the selected row (none selected: nothing). "全部删除": every row.
// Neither touches the player, 超级按钮7 or the saved values.
void deleteSelectedRow(View& view);
void deleteAllRows(View& view);

// "保存曲目列表": builds playlistText from the rows, calls writeListFile, disables 超级按钮7
// whatever became of the save.
void saveTrackList(View& view);

// Puts playlistText (plus one CR LF) into savedListFile, asking for a name through 通用对话框1
// while none has been saved to; a cancel writes nothing. On success savedListFile is the name
// and the title "记事本 - <name>"; on failure "保存文件失败！" (title "错误", error icon) and
// nothing else changes; the file on disk is never left half written.
void writeListFile(View& view);

// "打开列表": asks for a file through 通用对话框1; a confirmed choice enables 超级按钮7. Empties
// the list (after a cancel too), then appends one row per line read; an unreadable file leaves
// it empty, silently.
void openTrackList(View& view);

}  // namespace zelmora::player
