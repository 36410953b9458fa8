// Times the playlist's "打开列表" and "保存曲目列表" on one file, run by bench/bench_playlist.py.
//
//   zelmora-playlist-bench [--gtk] open FILE [REPEATS]
//   zelmora-playlist-bench [--gtk] save FILE ROWS [REPEATS]
//   zelmora-playlist-bench --has-gtk      (answers yes or no)
//
// Prints "<open|save> rows=<n> bytes=<file size> ms=<best> median=<median> first=<first run>
// again=<best later run>" (an open's first run fills an empty list, each later one replaces its
// rows). The file dialog
// answers FILE at once; everything else is the toolkit's: the headless one, or with --gtk the
// real list under a display.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/viewer-state.h"
#include "player/playlist.h"
#include "tests/fake/fake-toolkit.h"

#ifdef ZELMORA_BENCH_GTK
#include <glib.h>

#include "platform/gtk/toolkit.h"
#endif

namespace {

using namespace zelmora;

// A dialog that confirms a fixed name without showing anything.
class AnsweringDialog : public platform::FileDialog {
 public:
  explicit AnsweringDialog(std::string answer) : answer_(std::move(answer)) {}
  Kind kind() const override { return kind_; }
  void setKind(Kind k) override { kind_ = k; }
  std::string title() const override { return title_; }
  void setTitle(const std::string& t) override { title_ = t; }
  std::string filter() const override { return filter_; }
  void setFilter(const std::string& f) override { filter_ = f; }
  std::string fileName() const override { return fileName_; }
  void setFileName(const std::string& f) override { fileName_ = f; }
  std::string alternateFilter() const override { return {}; }
  void setAlternateFilter(const std::string&) override {}
  bool show() override {
    // The name appears only once the dialog is shown, and it is set again at each call, so every
    // repeat gets the same file whatever was written to fileName_ in between.
    fileName_ = answer_;
    return true;
  }

 private:
  std::string answer_;
  Kind kind_ = Kind::Open;
  std::string title_, filter_, fileName_;
};

// Runs the main loop until nothing is pending. FALSE keeps an iteration from waiting for new
// events, so the loop ends once the queue is empty. In a build without GTK there is nothing to
// run.
void settle() {
#ifdef ZELMORA_BENCH_GTK
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
#endif
}

// The steady clock can't jump when the system time is set, so a difference is a true duration.
double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

int usage() {
  std::fprintf(stderr,
               "usage: zelmora-playlist-bench [--gtk] open FILE [REPEATS]\n"
               "       zelmora-playlist-bench [--gtk] save FILE ROWS [REPEATS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--has-gtk") {
#ifdef ZELMORA_BENCH_GTK
    std::puts("yes");
#else
    std::puts("no");
#endif
    return 0;
  }
  bool gtk = !args.empty() && args[0] == "--gtk";
  if (gtk) args.erase(args.begin());
  if (args.size() < 2) return usage();
  const std::string mode = args[0];
  const std::string file = args[1];
  int rows = 0;
  int repeats = 3;
  if (mode == "save") {
    if (args.size() < 3) return usage();
    rows = std::atoi(args[2].c_str());
    if (args.size() > 3) repeats = std::atoi(args[3].c_str());
  } else if (mode == "open") {
    if (args.size() > 2) repeats = std::atoi(args[2].c_str());
  } else {
    return usage();
  }
  repeats = std::max(repeats, 1);

  std::unique_ptr<platform::Toolkit> toolkit;
  if (gtk) {
#ifdef ZELMORA_BENCH_GTK
    toolkit = gtk::createToolkit(argv[0]);
#else
    std::fprintf(stderr, "built without the GTK toolkit\n");
    return 2;
#endif
  } else {
    toolkit = std::make_unique<fake::Toolkit>();
  }
  Viewer v(*toolkit);
  // The playlist's view holds 通用对话框1 by reference: it is given the answering dialog in
  // its place, the viewer's own one staying alive beside it.
  AnsweringDialog answering(file);
  const player::View& pv0 = v.playerView;
  player::View pv{.files = pv0.files,
                  .codec = pv0.codec,
                  .messageBox = pv0.messageBox,
                  .window = pv0.window,
                  .通用对话框1 = answering,
                  .图片框2 = pv0.图片框2,
                  .播放器1 = pv0.播放器1,
                  .超级列表框1 = pv0.超级列表框1,
                  .超级按钮7 = pv0.超级按钮7,
                  .通用对话框2 = pv0.通用对话框2,
                  .添加 = pv0.添加,
                  .addUrl = pv0.addUrl,
                  .playlistText = pv0.playlistText,
                  .savedListFile = pv0.savedListFile,
                  .watchSleep = {}};
  if (gtk) {
    v.main.window->setVisible(true);
    v.main.图片框2->setVisible(true);
    settle();
  }

  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    if (mode == "save") {
      v.main.超级列表框1->clear();
      for (int i = 0; i < rows; ++i) {
        v.main.超级列表框1->insertRow(
            -1, "D:\\音乐\\专辑 " + std::to_string(i / 12) + "\\歌曲 " + std::to_string(i) + ".mp3",
            player::kRowImage);
      }
      settle();
      v.values.savedListFile.clear();
      auto t = std::chrono::steady_clock::now();
      player::saveTrackList(pv);
      settle();
      times.push_back(msSince(t));
    } else {
      auto t = std::chrono::steady_clock::now();
      player::openTrackList(pv);
      settle();
      times.push_back(msSince(t));
      rows = v.main.超级列表框1->rowCount();
    }
  }
  struct stat st {};
  long long size = ::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double again =
      times.size() > 1 ? *std::min_element(times.begin() + 1, times.end()) : times.front();
  std::printf("%s rows=%d bytes=%lld ms=%.1f median=%.1f first=%.1f again=%.1f\n", mode.c_str(),
              rows, size, sorted.front(), sorted[sorted.size() / 2], times.front(), again);
  return 0;
}
