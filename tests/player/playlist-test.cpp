// The playlist: rows in and out, the "添加 URL" dialog, the save button, and the list file on
// real files.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "player/playback.h"
#include "player/playlist-file.h"
#include "player/playlist.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// A file that cannot be opened reads as an empty string, so a match with non-empty bytes also
// shows that the file exists.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zelmora-player-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A folder without write permission cannot be emptied, so the owner's rights come back before
    // remove_all. Both calls report into ec, so a failed clean-up does not throw out of the
    // destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The music panel's events bound by the program's binding table.
class Playlist : public testing::Test {
 protected:
  void SetUp() override { bind(v); }

  const MainWindow& m() { return v.main; }
  fake::ReportList& list() { return fake::as<fake::ReportList>(v.main.超级列表框1); }
  fake::FileDialog& docDialog() { return fake::as<fake::FileDialog>(v.main.通用对话框1); }
  fake::FileDialog& audioDialog() { return fake::as<fake::FileDialog>(v.main.通用对话框2); }
  fake::MediaPlayer& player() { return fake::as<fake::MediaPlayer>(v.main.播放器1); }
  fake::Menu& addMenu() { return dynamic_cast<fake::Menu&>(*v.main.添加); }
  bool saveEnabled() { return v.main.超级按钮7->enabled(); }
  const std::vector<fake::MessageBox::Message>& messages() { return tk.messageBoxFake.messages; }

  // Fills the list directly, past the bound handlers, so the save button, savedListFile and
  // playlistText stay as they were. Index -1 appends, which keeps the rows in the given order.
  void setRows(const Rows& rows) {
    list().clear();
    for (const auto& r : rows) list().insertRow(-1, r, player::kRowImage);
  }
  // Saves through the button, confirming the dialog with path if it is shown.
  void saveAs(const std::string& path) {
    docDialog().willConfirm(path);
    m().超级按钮7->clicked.raise();
    // Once a file has been saved the button shows no dialog, and the answer queued above stays
    // unused. It is dropped here, or the next dialog, perhaps an open, would take it.
    docDialog().answers.clear();
  }
  void openFile(const std::string& path) {
    docDialog().willConfirm(path);
    // In spite of its name, 删除表项按钮1 opens a list file; 删除表项按钮, without the 1, deletes the selected
    // row.
    m().删除表项按钮1->clicked.raise();
  }

  // v is built on tk, so tk must be declared first: members are constructed in this order and
  // destroyed in reverse.
  fake::Toolkit tk;
  Viewer v{tk};
  TempDir dir;
};

// --- the file, written and read back ---------------------------------------------------------

TEST_F(Playlist, SavedFilesHoldTheKeptRowsThenOneMoreLineEnd) {
  struct Case {
    const char* what;
    Rows rows;
    std::string bytes;
  };
  // A row is written only if it differs from the row just before it, and the first row is treated
  // as if an empty one came before. So A, A, B, A loses only its second A, and a leading empty row
  // disappears, while the first empty row after A is a change and stays. The last \r\n in each
  // case is the extra line end, which an empty list gets too.
  const std::vector<Case> cases = {
      {"empty list", {}, "\r\n"},
      {"a run of equal rows is one line", {"A", "A", "B", "A"}, "A\r\nB\r\nA\r\n\r\n"},
      {"an empty first row is left out", {"", "A"}, "A\r\n\r\n"},
      {"an empty row after another row is kept", {"A", "", "B"}, "A\r\n\r\nB\r\n\r\n"},
      {"two empty rows after A give one empty line", {"A", "", ""}, "A\r\n\r\n\r\n"},
      {"titles go in CP936", {"D:\\音乐\\歌.mp3"}, "D:\\\xD2\xF4\xC0\xD6\\\xB8\xE8.mp3\r\n\r\n"},
      {"characters CP936 lacks take GB18030's four bytes",
       {"𠀀.mp3"},
       "\x95\x32\x82\x36.mp3\r\n\r\n"},
      {"equality is byte for byte",
       {"a.mp3", "A.mp3", "a.mp3 "},
       "a.mp3\r\nA.mp3\r\na.mp3 \r\n\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name each time: once a save succeeded, later saves go to that file.
    v.values.savedListFile.clear();
    std::string path = dir.file("list" + std::to_string(n++) + ".txt");
    setRows(c.rows);
    saveAs(path);
    EXPECT_EQ(readBytes(path), c.bytes);
    EXPECT_EQ(v.values.savedListFile, path);
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(Playlist, OpeningAWrittenFileGivesItsLinesAndTheEmptyLastOne) {
  std::string path = dir.file("ab.txt");
  setRows({"A", "B"});
  saveAs(path);
  ASSERT_EQ(readBytes(path), "A\r\nB\r\n\r\n");

  openFile(path);
  EXPECT_EQ(list().titles(), (Rows{"A", "B", ""}));
  for (const auto& row : list().rows) EXPECT_EQ(row.image, 3);

  // Saving those rows again writes A, B and two empty lines; from there on it is stable.
  saveAs(path);
  EXPECT_EQ(readBytes(path), "A\r\nB\r\n\r\n\r\n");
  openFile(path);
  EXPECT_EQ(list().titles(), (Rows{"A", "B", "", ""}));
  // The list now ends in two empty rows, but a run of equal rows is written once. That leaves A,
  // B, one empty row and the extra line end: the same four line ends as before, so the file no
  // longer grows.
  saveAs(path);
  EXPECT_EQ(readBytes(path), "A\r\nB\r\n\r\n\r\n");
  openFile(path);
  EXPECT_EQ(list().titles(), (Rows{"A", "B", "", ""}));
}

TEST_F(Playlist, AnEmptyListSavedAndOpenedGivesOneEmptyRow) {
  std::string path = dir.file("empty.txt");
  saveAs(path);
  openFile(path);
  EXPECT_EQ(list().titles(), (Rows{""}));
}

TEST_F(Playlist, ChineseTitlesComeBackAsTheyWere) {
  std::string path = dir.file("cn.txt");
  const Rows rows = {"D:\\音乐\\周杰伦 - 晴天.mp3", "http://127.0.0.1/电台?id=1&x=€", "𠀀𠀁.wav"};
  setRows(rows);
  saveAs(path);
  openFile(path);
  Rows expected = rows;
  expected.push_back("");
  EXPECT_EQ(list().titles(), expected);
}

// A line ends at CR LF, at LF or at CR, and CR LF counts once. In A\r\r\nB the first CR ends A,
// the CR LF after it ends an empty line, and B follows. Text after the last line end is a row, but
// no row is made when nothing follows it, so an empty file gives none.
TEST_F(Playlist, LinesAreReadWhateverEndsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    Rows rows;
  };
  // The strings with a zero byte give their length, 11 and 4, because a std::string made from a
  // plain literal would stop at the zero. The same title comes once in GBK and once in UTF-8:
  // nothing else in the file names its encoding, so the bytes must decide it.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"one line end", "\r\n", {""}},
      {"no line end at the end", "A\r\nB", {"A", "B"}},
      {"LF alone", "A\nB\n\n", {"A", "B", ""}},
      {"CR alone", "A\rB\r\r", {"A", "B", ""}},
      {"mixed ends", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"CR CR LF ends two lines", "A\r\r\nB", {"A", "", "B"}},
      {"LF CR ends two lines", "A\n\rB", {"A", "", "B"}},
      {"a zero byte ends the title, not the line",
       std::string("ab\0cd\r\nef\r\n", 11),
       {"ab", "ef"}},
      {"a line that is only a zero byte", std::string("\0\r\nX", 4), {"", "X"}},
      {"GBK bytes", "\xD2\xF4\xC0\xD6.mp3\r\n", {"音乐.mp3"}},
      {"UTF-8 bytes", "音乐.mp3\r\n", {"音乐.mp3"}},
      {"spaces are kept", "  a b  \r\n", {"  a b  "}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("in" + std::to_string(n++) + ".txt");
    writeBytes(path, c.bytes);
    openFile(path);
    EXPECT_EQ(list().titles(), c.rows);
    EXPECT_TRUE(saveEnabled());
  }
}

// Long lines are scanned several bytes at a time: each line end and zero byte must be found
// wherever it falls in them.
TEST_F(Playlist, LineEndsAndZeroBytesAnywhereInALongLine) {
  // The line is 32 characters long and the mark goes in at 0 to 32, so before the first character
  // and after the last are covered too. With five marks that makes 165 files, each under its own
  // name.
  const std::string line = "0123456789abcdefghijklmnopqrstuv";
  // What ends the first line, and what is left of the title before it.
  const std::vector<std::pair<std::string, std::string>> marks = {
      {"\r\n", ""}, {"\n", ""}, {"\r", ""}, {"\t\r\n", "\t"}, {std::string("\0z\r\n", 4), ""}};
  int n = 0;
  for (std::size_t at = 0; at <= line.size(); ++at) {
    for (const auto& [mark, kept] : marks) {
      SCOPED_TRACE("mark " + std::to_string(static_cast<int>(mark[0])) + " at " +
                   std::to_string(at));
      const std::string head = line.substr(0, at);
      std::string path = dir.file("long" + std::to_string(n++) + ".txt");
      writeBytes(path, head + mark + line + "\r\n" + line);
      openFile(path);
      // The z in the last mark stands after a zero byte and must vanish with it. The mark that is
      // a CR alone is followed by the digit 0, so it has to end the line without an LF. Both later
      // lines must come out whole wherever the mark fell.
      EXPECT_EQ(list().titles(), (Rows{head + kept, line, line}));
    }
  }
}

TEST_F(Playlist, BytesThatAreNeitherUtf8NorGbkStillGiveTheirLines) {
  // The first literal below is cut after \xFF because a hex escape takes all the hex digits that
  // follow it, and b is one.
  std::string path = dir.file("junk.txt");
  // 0xFF is no lead byte in either; 0x81 followed by a line end is a cut pair.
  writeBytes(path,
             "a\xFF"
             "b\r\n\x81\r\nc\x80\r\n");
  openFile(path);
  ASSERT_EQ(list().rowCount(), 3);
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(list().title(0), "a" + replacement + "b");
  // The CR after 0x81 must stay part of the line end and not be used up as the second half of a
  // pair, so the title is one replacement character and nothing more. In the next row 0x80 stands
  // alone and is CP936's euro sign.
  EXPECT_EQ(list().title(1), replacement);
  EXPECT_EQ(list().title(2), "c€");
}

TEST_F(Playlist, AHugeListAndAHugeLineLoadWhole) {
  std::string path = dir.file("big.txt");
  std::string bytes;
  const int n = 200000;
  for (int i = 0; i < n; ++i) bytes += "D:\\\xD2\xF4\xC0\xD6\\" + std::to_string(i) + ".mp3\r\n";
  writeBytes(path, bytes);
  openFile(path);
  ASSERT_EQ(list().rowCount(), n);
  EXPECT_EQ(list().title(0), "D:\\音乐\\0.mp3");
  EXPECT_EQ(list().title(n - 1), "D:\\音乐\\199999.mp3");

  // The only character beyond ASCII comes after 1,048,576 x's, as three UTF-8 bytes. A guess at
  // the encoding from the start of the line would have nothing to go by.
  std::string longLine(1 << 20, 'x');
  longLine += "音";
  writeBytes(path, longLine + "\r\nnext\r\n");
  openFile(path);
  ASSERT_EQ(list().rowCount(), 2);
  EXPECT_EQ(list().title(0), longLine);
  EXPECT_EQ(list().title(1), "next");

  // And back out: every row kept, in CP936.
  std::string saved = dir.file("big-saved.txt");
  saveAs(saved);
  EXPECT_EQ(readBytes(saved), std::string(1 << 20, 'x') + "\xD2\xF4\r\nnext\r\n\r\n");
}

TEST_F(Playlist, FilesThatCannotBeReadLeaveTheListEmptySilently) {
  setRows({"A", "B"});
  // A directory can be opened for reading but fails at the read, while the missing file fails at
  // the open; both must end the same way.
  for (const std::string& path : {dir.path().string(), dir.file("missing.txt")}) {
    SCOPED_TRACE(path);
    setRows({"A", "B"});
    openFile(path);
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(saveEnabled());
  }
}

// --- the dialogs and the save button ---------------------------------------------------------

TEST_F(Playlist, TheSaveButtonFollowsItsTable) {
  std::string listFile = dir.file("t.txt");
  writeBytes(listFile, "X\r\n");
  // Each entry runs twice, with the button disabled and then enabled beforehand. One run could not
  // tell "left alone" from "set to that value": for 取消 the expected results are false, then true,
  // while a confirmed 添加 gives true both times.
  struct Op {
    const char* what;
    std::function<void()> run;
    std::optional<bool> after;  // nullopt: unchanged
  };
  const std::vector<Op> ops = {
      {"添加 confirmed",
       [&] {
         audioDialog().willConfirm("/m/a.mp3");
         m().按钮2->clicked.raise();
       },
       true},
      {"添加 cancelled",
       [&] {
         audioDialog().willCancel();
         m().按钮2->clicked.raise();
       },
       true},
      {"添加本地音频", [&] { addMenu().choose("添加本地音频"); }, true},
      {"确定 in 添加 URL",
       [&] {
         // Choosing the entry creates v.addUrl, so it must come before the dialog's controls are
         // used; the click on 按钮1 then empties v.addUrl again.
         addMenu().choose("添加网络URL");
         fake::as<fake::EditBox>(v.addUrl->编辑框1).userTypes("http://x/y.mp3");
         v.addUrl->按钮1->clicked.raise();
       },
       true},
      {"取消 in 添加 URL",
       [&] {
         addMenu().choose("添加网络URL");
         v.addUrl->按钮2->clicked.raise();
       },
       std::nullopt},
      {"打开列表 with a file", [&] { openFile(listFile); }, true},
      {"打开列表 with a file that cannot be read", [&] { openFile(dir.file("none")); }, true},
      {"打开列表 cancelled",
       [&] {
         docDialog().willCancel();
         m().删除表项按钮1->clicked.raise();
       },
       std::nullopt},
      {"删除选中",
       [&] {
         list().setSelection(0);
         m().删除表项按钮->clicked.raise();
       },
       std::nullopt},
      {"全部删除", [&] { m().全部删除按钮->clicked.raise(); }, std::nullopt},
      {"save confirmed", [&] { saveAs(dir.file("s.txt")); }, false},
      {"save cancelled",
       [&] {
         docDialog().willCancel();
         m().超级按钮7->clicked.raise();
       },
       false},
      {"save failed", [&] { saveAs(dir.path().string()); }, false},
  };
  ASSERT_FALSE(saveEnabled());  // disabled at start
  for (const Op& op : ops) {
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::string(op.what) + (before ? ", enabled before" : ", disabled before"));
      // Without this, the file saved by "save confirmed" would be remembered, and the cancelled
      // and the failed save after it would write there without showing a dialog.
      v.values.savedListFile.clear();
      setRows({"A", "B"});
      m().超级按钮7->setEnabled(before);
      op.run();
      EXPECT_EQ(saveEnabled(), op.after.value_or(before));
    }
  }
}

TEST_F(Playlist, TheSaveDialogIsPreparedEvenWhenNotShown) {
  std::string path = dir.file("p.txt");
  setRows({"A"});
  saveAs(path);
  ASSERT_EQ(docDialog().shown.size(), 1u);
  const auto& first = docDialog().shown[0];
  EXPECT_EQ(first.kind, platform::FileDialog::Kind::Save);
  EXPECT_EQ(first.title, "请输入欲保存到的文本文件名：");
  EXPECT_EQ(first.filter, "TXT 文件|*.TXT|所有文件(*.*)|*.*|");
  EXPECT_EQ(m().window->title(), "记事本 - " + path);

  // The second save, after another row, goes to the same file without a dialog.
  docDialog().setKind(platform::FileDialog::Kind::Open);
  // With wrong settings in the dialog, finding the right ones below shows that a save sets them
  // even when it goes straight to the file.
  docDialog().setTitle("something else");
  docDialog().setFilter("");
  audioDialog().willConfirm("/m/b.mp3");
  m().按钮2->clicked.raise();
  m().超级按钮7->clicked.raise();
  EXPECT_EQ(docDialog().shown.size(), 1u);
  EXPECT_EQ(readBytes(path), "A\r\n/m/b.mp3\r\n\r\n");
  EXPECT_EQ(docDialog().kind(), platform::FileDialog::Kind::Save);
  EXPECT_EQ(docDialog().title(), "保存");
  EXPECT_EQ(docDialog().filter(), "TXT 文件|*.TXT|所有文件(*.*)|*.*|");
  EXPECT_EQ(v.values.savedListFile, path);
  // playlistText holds the kept rows with one line end each; the extra \r\n is found only in the
  // file.
  EXPECT_EQ(v.values.playlistText, "A\r\n/m/b.mp3\r\n");
}

TEST_F(Playlist, ACancelledSaveWritesNothingAndAsksAgainNextTime) {
  setRows({"A"});
  m().window->setTitle("before");
  docDialog().willCancel();
  // raise() reaches the handler although the button is still disabled here. The text is gathered
  // whatever the dialog answers, which is why playlistText changes while nothing is written.
  m().超级按钮7->clicked.raise();
  EXPECT_EQ(docDialog().shown.size(), 1u);
  EXPECT_TRUE(v.values.savedListFile.empty());
  EXPECT_EQ(v.values.playlistText, "A\r\n");
  EXPECT_EQ(m().window->title(), "before");
  EXPECT_FALSE(saveEnabled());
  EXPECT_EQ(tk.filesFake.writes, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(messages().empty()) << "a cancel is no failed save";

  std::string path = dir.file("later.txt");
  saveAs(path);
  EXPECT_EQ(docDialog().shown.size(), 2u);
  EXPECT_EQ(readBytes(path), "A\r\n\r\n");
}

TEST_F(Playlist, ACancelledOpenEmptiesTheListAndLeavesTheButton) {
  setRows({"A", "B"});
  docDialog().willCancel();
  // The old rows go even though no file is chosen. The button is left alone, unlike after a chosen
  // file that cannot be read, which enables it.
  m().删除表项按钮1->clicked.raise();
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_FALSE(saveEnabled());
  EXPECT_TRUE(messages().empty());
  ASSERT_EQ(docDialog().shown.size(), 1u);
  EXPECT_EQ(docDialog().shown[0].kind, platform::FileDialog::Kind::Open);
  EXPECT_EQ(docDialog().shown[0].title, "打开");
  EXPECT_EQ(docDialog().shown[0].filter, "TXT 文件|*.TXT|所有文件(*.*)|*.*|");
}

// The dialog keeps the name it held after a cancel here: the save and the open must go by the
// answer, not by whatever name the dialog still shows.
TEST_F(Playlist, ACancelledSaveOrOpenIgnoresTheNameTheDialogStillHolds) {
  const std::string kept = dir.file("kept.txt");
  writeBytes(kept, "K1\r\nK2\r\n");
  docDialog().keepsNameOnCancel = true;

  setRows({"A"});
  // The dialog now holds the name of a real file. Had the save used it, the file would read
  // A\r\n\r\n; had the open below used it, K1 and K2 would be listed.
  docDialog().setFileName(kept);
  docDialog().willCancel();
  m().超级按钮7->clicked.raise();
  EXPECT_EQ(readBytes(kept), "K1\r\nK2\r\n");
  EXPECT_TRUE(messages().empty()) << "a cancel is no failed save";
  EXPECT_TRUE(v.values.savedListFile.empty());

  docDialog().setFileName(kept);
  docDialog().willCancel();
  m().删除表项按钮1->clicked.raise();
  EXPECT_EQ(list().rowCount(), 0) << "nothing is read after a cancel";
  EXPECT_FALSE(saveEnabled());
  EXPECT_TRUE(messages().empty());
}

TEST_F(Playlist, OpeningChangesNeitherSavedValueNorTitle) {
  std::string saved = dir.file("saved.txt");
  std::string other = dir.file("other.txt");
  writeBytes(other, "Z\r\n");
  setRows({"A"});
  saveAs(saved);
  openFile(other);
  // Opening leaves savedListFile at the last saved file, so Z, read from other.txt, replaces A in
  // saved.txt at the next save, and other.txt keeps its bytes.
  EXPECT_EQ(v.values.savedListFile, saved);
  EXPECT_EQ(m().window->title(), "记事本 - " + saved);
  // The next save still goes to the first file.
  m().超级按钮7->clicked.raise();
  EXPECT_EQ(readBytes(saved), "Z\r\n\r\n");
  EXPECT_EQ(readBytes(other), "Z\r\n");
}

TEST_F(Playlist, CancellingTheAudioDialogAddsAnEmptyRowAtTheSelection) {
  setRows({"A", "B", "C"});
  list().setSelection(1);
  // A cancel leaves an empty file name, and it is added like any other: at index 1, pushing B to
  // 2.
  audioDialog().willCancel();
  m().按钮2->clicked.raise();
  EXPECT_EQ(list().titles(), (Rows{"A", "", "B", "C"}));
  EXPECT_TRUE(saveEnabled());
  EXPECT_EQ(audioDialog().fileName(), "");
}

TEST_F(Playlist, AddedRowsGoInAtTheSelectionAndNeverSelect) {
  setRows({"r0", "r1", "r2", "r3"});
  list().setSelection(2);
  audioDialog().willConfirm("/m/new.mp3");
  m().按钮2->clicked.raise();
  EXPECT_EQ(list().titles(), (Rows{"r0", "r1", "/m/new.mp3", "r2", "r3"}));
  EXPECT_EQ(list().rows[2].image, 3);
  // The new row takes index 2 and r2 moves to 3, so the selection has to move along with it.
  EXPECT_EQ(list().title(list().selection()), "r2");  // still the row that was selected
  EXPECT_EQ(audioDialog().fileName(), "");
  ASSERT_EQ(audioDialog().shown.size(), 1u);
  EXPECT_EQ(audioDialog().shown[0].filter,
            "MP3格式|*.MP3|WMA格式|*.WMA|WAV格式|*.WAV|所有文件(*.*)|*.*");

  // With no selection the row goes to the end and the selection stays at -1. The menu entry used
  // here adds a row just as the button does.
  list().setSelection(-1);
  audioDialog().willConfirm("/m/end.mp3");
  addMenu().choose("添加本地音频");
  EXPECT_EQ(list().titles().back(), "/m/end.mp3");
  EXPECT_EQ(list().selection(), -1);
}

TEST_F(Playlist, TheAddUrlDialogAddsTheTextAsTypedAtTheSelectionThenCloses) {
  setRows({"A", "B"});
  addMenu().choose("添加网络URL");
  ASSERT_TRUE(v.addUrl);
  auto& box = fake::as<fake::EditBox>(v.addUrl->编辑框1);
  EXPECT_EQ(box.text(), "");
  EXPECT_TRUE(v.addUrl->window->visible());
  box.userTypes("  http://127.0.0.1/a b.mp3 ");
  // The list stays usable while the dialog is open: the selection at "确定" counts.
  list().setSelection(1);
  v.addUrl->按钮1->clicked.raise();
  EXPECT_FALSE(v.addUrl);
  EXPECT_EQ(list().titles(), (Rows{"A", "  http://127.0.0.1/a b.mp3 ", "B"}));
  EXPECT_TRUE(saveEnabled());

  // An empty text is a row too.
  addMenu().choose("添加网络URL");
  list().setSelection(-1);
  v.addUrl->按钮1->clicked.raise();
  EXPECT_EQ(list().rowCount(), 4);
  EXPECT_EQ(list().title(3), "");
}

TEST_F(Playlist, TheAddUrlDialogOpensOverTheMusicPanelAndStaysOnTheScreen) {
  // The dialog, 365 by 79, is centred on the panel, halves rounded down: 618 + (406 - 365) / 2 =
  // 638 and 352 + (416 - 79) / 2 = 520. It is then held inside a screen of 1024 by 768. In the
  // third case 920 and 908 become 1024 - 365 = 659 and 768 - 79 = 689; in the last, -380 and -232
  // become 0.
  struct Case {
    const char* where;
    platform::Rect panel;
    platform::Rect dialog;
  } cases[] = {
      {"parked in the bottom-right corner", {618, 352, 406, 416}, {638, 520, 365, 79}},
      {"its design place", {216, 120, 406, 416}, {236, 288, 365, 79}},
      {"half off the screen's right and bottom", {900, 740, 406, 416}, {659, 689, 365, 79}},
      {"off the left and top", {-400, -400, 406, 416}, {0, 0, 365, 79}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    m().图片框2->move({c.panel.left, c.panel.top, c.panel.width, c.panel.height});
    addMenu().choose("添加网络URL");
    ASSERT_TRUE(v.addUrl);
    EXPECT_EQ(fake::as<fake::Window>(v.addUrl->window).windowDesign.rect, c.dialog);
  }
}

TEST_F(Playlist, CancelAndTheTitleBarCloseChangeNothing) {
  setRows({"A"});
  addMenu().choose("添加网络URL");
  fake::as<fake::EditBox>(v.addUrl->编辑框1).userTypes("http://x");
  v.addUrl->按钮2->clicked.raise();
  EXPECT_FALSE(v.addUrl);
  EXPECT_EQ(list().titles(), (Rows{"A"}));
  EXPECT_FALSE(saveEnabled());

  addMenu().choose("添加网络URL");
  // Unlike 按钮2, a close from the title bar keeps v.addUrl, so the hidden window can still be
  // asked.
  EXPECT_TRUE(v.addUrl->window->closeRequest.raise());  // refused: it hides instead
  EXPECT_FALSE(v.addUrl->window->visible());
  EXPECT_EQ(list().titles(), (Rows{"A"}));
}

TEST_F(Playlist, OpeningTheDialogAgainGivesAFreshEmptyOne) {
  addMenu().choose("添加网络URL");
  fake::as<fake::EditBox>(v.addUrl->编辑框1).userTypes("typed");
  addMenu().choose("添加网络URL");
  ASSERT_TRUE(v.addUrl);
  EXPECT_EQ(v.addUrl->编辑框1->text(), "");
  v.addUrl->按钮1->clicked.raise();  // the new one's buttons are bound
  EXPECT_EQ(list().titles(), (Rows{""}));
}

TEST_F(Playlist, TheRightButtonPopsUpTheAddMenu) {
  m().超级列表框1->rightButtonDown.raise(10, 20, platform::kNoModifier);
  EXPECT_EQ(addMenu().popups, 1);
}

TEST_F(Playlist, DeletingTouchesOnlyTheRows) {
  setRows({"A", "B", "C"});
  // The row deleted below is the one being played. urls collects the addresses the player was
  // given, so a single B at the end shows that deleting neither restarted nor changed it.
  player().setURL("B");
  m().超级按钮7->setEnabled(true);
  v.values.playlistText = "kept";
  v.values.savedListFile = "/kept";

  m().删除表项按钮->clicked.raise();  // no selection: nothing
  EXPECT_EQ(list().titles(), (Rows{"A", "B", "C"}));
  list().setSelection(1);
  m().删除表项按钮->clicked.raise();
  EXPECT_EQ(list().titles(), (Rows{"A", "C"}));
  m().全部删除按钮->clicked.raise();
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_EQ(list().selection(), -1);

  EXPECT_EQ(player().urls, (Rows{"B"}));
  EXPECT_EQ(player().status(), "正在播放");
  EXPECT_TRUE(saveEnabled());
  EXPECT_EQ(v.values.playlistText, "kept");
  EXPECT_EQ(v.values.savedListFile, "/kept");
}

// --- saves that fail -------------------------------------------------------------------------

// Makes a folder read-only even for root (the immutable flag) for as long as it lives.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& p) : path_(p) {
    // Read and execute stay, so a file inside can still be compared after a failed save.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by mode bits, so a trial file decides. The immutable flag is set only
    // where a file could still be created, and immutable_ records whether that worked.
    if (canCreateIn(p)) immutable_ = setImmutable(true);
  }
  ~ReadOnlyFolder() {
    // The flag has to go first: the kernel refuses to change the permissions of an immutable
    // folder, and TempDir could not empty it afterwards.
    if (immutable_) setImmutable(false);
    fs::permissions(path_, fs::perms::owner_all);
  }
  bool holds() const { return !canCreateIn(path_); }

 private:
  static bool canCreateIn(const fs::path& p) {
    fs::path probe = p / ".probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  bool setImmutable(bool on) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read and written back with one bit changed, so the folder's others survive.
    // Either call fails where the file system has no such flags, and setting this one needs
    // privilege; holds() then answers false and the test is skipped.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  fs::path path_;
  bool immutable_ = false;
};

TEST_F(Playlist, AFailedSaveShowsTheMessageAndLosesNothing) {
  setRows({"A", "B"});
  m().window->setTitle("before");
  saveAs(dir.path().string());  // a folder chosen as the file
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "保存文件失败！");
  EXPECT_EQ(messages()[0].title, "错误");
  EXPECT_EQ(messages()[0].icon, platform::MessageBox::Icon::Error);
  EXPECT_TRUE(v.values.savedListFile.empty());
  EXPECT_EQ(m().window->title(), "before");
  EXPECT_FALSE(saveEnabled());
  EXPECT_TRUE(fs::is_directory(dir.path()));

  // With nothing saved yet, the next save asks again.
  std::string good = dir.file("good.txt");
  saveAs(good);
  // The failed save showed the first dialog. It recorded no file name, so this one had to ask
  // again.
  EXPECT_EQ(docDialog().shown.size(), 2u);
  EXPECT_EQ(v.values.savedListFile, good);
}

TEST_F(Playlist, ASaveIntoAReadOnlyFolderKeepsTheOldFile) {
  fs::path folder = dir.path() / "ro";
  fs::create_directory(folder);
  std::string target = (folder / "list.txt").string();
  writeBytes(target, "old\r\n\r\n");
  setRows({"new"});
  saveAs(target);  // first save succeeds
  ASSERT_EQ(readBytes(target), "new\r\n\r\n");
  m().window->setTitle("after first save");

  // As a local of the test body this is destroyed before the fixture's dir, so the folder is
  // writable again by the time TempDir removes it.
  ReadOnlyFolder readOnly(folder);
  if (!readOnly.holds()) GTEST_SKIP() << "cannot make a folder read-only here";
  setRows({"newer", "rows"});
  m().超级按钮7->clicked.raise();  // no dialog: the saved file again
  // Only the folder is locked; list.txt itself stays writable, and overwriting it in place would
  // succeed. The failure expected here therefore means that a save has to create a new file in the
  // folder, and that the old list is untouched until that has worked.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "保存文件失败！");
  EXPECT_EQ(readBytes(target), "new\r\n\r\n");
  EXPECT_EQ(v.values.savedListFile, target);
  EXPECT_EQ(m().window->title(), "after first save");
  EXPECT_FALSE(saveEnabled());
}

TEST_F(Playlist, ASaveToDevFullFailsAndLeavesTheDevice) {
  struct stat before {};
  ASSERT_EQ(::stat("/dev/full", &before), 0);
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  setRows({"A"});
  // /dev/full can be opened for writing, but each write fails for lack of space, so the save has
  // to notice an error that comes after the open.
  saveAs("/dev/full");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "保存文件失败！");
  EXPECT_TRUE(v.values.savedListFile.empty());
  struct stat after {};
  ASSERT_EQ(::stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // The same device and inode numbers show that the node was neither replaced by another file nor
  // removed and made again.
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(Playlist, ASaveOverAnotherFileReplacesItWhole) {
  std::string path = dir.file("old.txt");
  // The old content is far longer than the five new bytes, so a remainder of it would show.
  writeBytes(path, std::string(100000, 'o'));
  ::chmod(path.c_str(), 0640);
  setRows({"A"});
  saveAs(path);
  EXPECT_EQ(readBytes(path), "A\r\n\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mode set above must outlive the save, even if the content arrives in a new file. The mask
  // drops the file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace zelmora
