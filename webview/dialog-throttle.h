#pragma once
// A page's script dialogs, kept from trapping the user in a loop of them.

#include <cstdint>

namespace zelmora::webview {

// Script dialogs (alert, confirm, prompt) of one page. A dialog that opens within a second of
// the one before it closing offers to block the page's further dialogs
// ("阻止此网页创建更多对话框"); once blocked, or while the user is leaving the page, they return at
// once until the next page. Times are monotonic microseconds.
class DialogThrottle {
 public:
  static constexpr std::int64_t kBurstUs = 1'000'000;
  enum class Answer { Show, ShowWithBlock, Refuse };

  // A dialog wants to open at now; after Show or ShowWithBlock it counts as open until closed().
  Answer open(std::int64_t nowUs);
  // The open dialog closed at now; block: the user ticked the block box.
  void closed(std::int64_t nowUs, bool block);
  // The user leaves the page: its further dialogs are refused.
  void refuseAll() { blocked_ = true; }
  // A new page: nothing of the last one counts.
  void newPage();
  // A dialog is open, or closed less than kBurstUs ago: the page may be caught in a loop of them.
  bool busy(std::int64_t nowUs) const;

 private:
  bool blocked_ = false;
  bool open_ = false;
  bool closedOnce_ = false;
  std::int64_t lastClosedUs_ = 0;
};

}  // namespace zelmora::webview
