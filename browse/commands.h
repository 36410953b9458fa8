#pragma once
// The main view's browser commands, the toolbar's drive box and the file commands of the
// popup menu ("打开", "网页另存", "文件另存") on 通用对话框1, whose settings persist between uses.

#include "browse/view.h"
#include "model/file-lists.h"

namespace zelmora::browse {

// The open command's filter.
extern const char* const kOpenFilter;
// The list "文件另存" hands the dialog besides its filter: the one the dialog starts with.
extern const char* const kCopyList;

// Sends the main view to address; an empty address goes nowhere and the page stays (the
// program's commands never blank the view by accident).
void navigateMainView(platform::WebView& mainView, const std::string& address);

// 超级按钮1..4 and "网页另存": one browser command on the main view (one that cannot act does
// nothing).
void onBack(View& view);
void onForward(View& view);
void onStop(View& view);
void onRefresh(View& view);
void onSavePage(View& view);

// The main view's history changed: 超级按钮1 (后退) and 超级按钮2 (前进) look enabled only while
// there is a page to go to.
void onMainViewHistoryChanged(View& view);

// 超级按钮5: the main view to this viewer's start page, homePage; about:blank where there is none.
void onHome(View& view);

// 驱动器框1 drive changed: the main view to the chosen letter followed by ":\".
void onToolbarDriveChanged(View& view);

// "打开": dialog to kind open, kOpenFilter, title "打开"; show (outcome not consulted); store its
// file name, whatever it holds, in openedFile and navigate the main view there (a cancelled
// dialog's empty name: nowhere).
void onOpenFile(View& view);

// "文件另存": the dialog's file name is the source; kind save, title "保存", alternate list
// kCopyList (filter left as it is); on confirm store the name in copyTarget, copy and tell
// "复制成功" or "复制失败" (no title, no icon); on cancel nothing. Either way the file name is
// emptied afterwards.
void onCopyFile(View& view);

}  // namespace zelmora::browse
