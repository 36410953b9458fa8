// "打开" and "文件另存" on 通用对话框1, with real files in a private temporary folder.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

using Kind = platform::FileDialog::Kind;
using Icon = platform::MessageBox::Icon;

// Compared with the dialog's filter character for character. The text alternates a description and
// its pattern, separated by bars, so the order of the pairs matters too.
const char* const kOpenFilter =
    "SWF 文件|*.SWF|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|GIF 文件|*.GIF|"
    "JPEG 文件|*.jpg|PNG 文件|*.PNG|所有文件(*.*)|*.*";
// Holds the same pairs as the open filter with the first and last exchanged: all files lead here
// and SWF comes last. Adjacent literals join without a gap, so the split after "GIF " adds
// nothing.
const char* const kCopyList =
    "所有文件(*.*)|*.*|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|GIF "
    "文件|*.GIF|"
    "JPEG 文件|*.jpg|PNG 文件|*.PNG|SWF 文件|*.SWF";

// The copies are made on disk, so each test works in its own new folder, which is removed with all
// its contents afterwards.
class FileCommands : public BrowseTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmora-browse-XXXXXX");
    // mkdtemp overwrites the X characters in place, which is why it gets a writable buffer and why
    // pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) { return (dir / name).string(); }
  // Binary mode keeps line endings such as \r\n as given. The temporary stream closes at the end
  // of the statement, so the bytes are written before a command reads the file.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file also reads as an empty string, so tests that care about the difference use
  // exists().
  std::string contents(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool exists(const std::string& name) { return std::filesystem::exists(path(name)); }
  const std::vector<fake::MessageBox::Message>& messages() { return tk.messageBoxFake.messages; }

  std::filesystem::path dir;
};

TEST_F(FileCommands, OpenSetsTheDialogShowsItAndNavigatesToItsFileName) {
  // The answer has to be prepared before the command, because choosing the menu item runs the
  // dialog to its end.
  dialog().willConfirm(path("动画.swf"));
  choose("打开");
  ASSERT_EQ(dialog().shown.size(), 1u);
  EXPECT_EQ(dialog().shown[0].kind, Kind::Open);
  EXPECT_EQ(dialog().shown[0].title, "打开");
  EXPECT_EQ(dialog().shown[0].filter, kOpenFilter);
  EXPECT_EQ(v.values.openedFile, path("动画.swf"));
  EXPECT_EQ(mainView().navigations, std::vector<std::string>{path("动画.swf")});
  EXPECT_EQ(dialog().fileName(), path("动画.swf")) << "left for 文件另存";
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileCommands, CancelledOpenNavigatesNowhere) {
  // After an open that went somewhere, a cancel keeps that page.
  dialog().willConfirm(path("a.html"));
  choose("打开");
  // A marker value: it must be overwritten by the cancelled dialog's empty name, although nothing
  // is navigated to.
  v.values.openedFile = "earlier";
  dialog().willCancel();
  choose("打开");
  EXPECT_EQ(v.values.openedFile, dialog().fileName());
  EXPECT_EQ(dialog().fileName(), "");
  EXPECT_EQ(mainView().navigations, std::vector<std::string>{path("a.html")});
}

// The two commands are linked through the dialog: opening leaves a.txt as its file name, and the
// copy takes that name as its source before the user picks b.txt as the target.
TEST_F(FileCommands, CopyAfterAConfirmedOpenCopiesTheOpenedFile) {
  put("a.txt", "the user's text\r\n");
  dialog().willConfirm(path("a.txt"));
  choose("打开");
  dialog().willConfirm(path("b.txt"));
  choose("文件另存");

  ASSERT_EQ(dialog().shown.size(), 2u);
  const auto& shown = dialog().shown[1];
  EXPECT_EQ(shown.kind, Kind::Save);
  EXPECT_EQ(shown.title, "保存");
  EXPECT_EQ(shown.alternateFilter, kCopyList);
  EXPECT_EQ(shown.filter, kOpenFilter) << "the filter stays as the open command left it";
  EXPECT_EQ(shown.fileName, path("a.txt"));

  EXPECT_EQ(v.values.copyTarget, path("b.txt"));
  EXPECT_EQ(contents("b.txt"), "the user's text\r\n");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "复制成功");
  EXPECT_EQ(messages()[0].title, "");
  EXPECT_EQ(messages()[0].icon, Icon::None);
  // The name is emptied after the copy, so a later copy cannot silently reuse this source or
  // target.
  EXPECT_EQ(dialog().fileName(), "");
}

TEST_F(FileCommands, CancelledCopyCopiesNothingAndShowsNothing) {
  put("a.txt", "x");
  // Supplies the source directly, without an open command, which is also why the filter checked
  // below is still empty.
  dialog().setFileName(path("a.txt"));
  v.values.copyTarget = "earlier";
  dialog().willCancel();
  choose("文件另存");
  ASSERT_EQ(dialog().shown.size(), 1u);
  EXPECT_EQ(dialog().shown[0].filter, "") << "the dialog's initial filter";
  EXPECT_TRUE(messages().empty());
  // Unlike openedFile, which a cancel overwrites, copyTarget changes only when the dialog is
  // confirmed.
  EXPECT_EQ(v.values.copyTarget, "earlier");
  EXPECT_EQ(dialog().fileName(), "");
  // Counts the entries in the folder: a.txt alone, so no file was created under any name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

// The dialog keeps its name after a cancel here, so only the command's own last step can
// empty it.
TEST_F(FileCommands, CopyEmptiesTheFileNameItselfAfterACancel) {
  put("a.txt", "x");
  dialog().keepsNameOnCancel = true;
  dialog().setFileName(path("a.txt"));
  dialog().willCancel();
  choose("文件另存");
  EXPECT_EQ(dialog().fileName(), "");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(contents("a.txt"), "x");
}

// The first copy empties the dialog's name, so the second starts without a source. It reports
// failure and creates no file, yet copyTarget already names c.txt because it is set whatever the
// outcome.
TEST_F(FileCommands, TwoCopiesInARowTheSecondHasNoSource) {
  put("a.txt", "first");
  dialog().setFileName(path("a.txt"));  // as a playlist command leaves it
  dialog().willConfirm(path("b.txt"));
  choose("文件另存");
  dialog().willConfirm(path("c.txt"));
  choose("文件另存");

  ASSERT_EQ(dialog().shown.size(), 2u);
  EXPECT_EQ(dialog().shown[1].fileName, "");
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0].text, "复制成功");
  EXPECT_EQ(messages()[1].text, "复制失败");
  EXPECT_EQ(messages()[1].title, "");
  EXPECT_EQ(messages()[1].icon, Icon::None);
  EXPECT_EQ(v.values.copyTarget, path("c.txt"));
  EXPECT_FALSE(exists("c.txt"));
  EXPECT_EQ(contents("b.txt"), "first");
}

// Reaches one file by its own path, by a detour through a folder, by a symbolic link and by a hard
// link. Comparing the paths as text would recognise only the first, and opening the others for
// writing could empty the source before it is read.
TEST_F(FileCommands, CopyOntoTheSameFileFailsAndLeavesItIntact) {
  put("a.txt", "precious");
  // The folder must exist for the path through sub/.. to resolve.
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(path("a.txt"), path("link.txt"));
  ASSERT_EQ(link(path("a.txt").c_str(), path("hard.txt").c_str()), 0);
  const std::string sameFile[] = {path("a.txt"), path("sub/../a.txt"), path("link.txt"),
                                  path("hard.txt")};
  for (const std::string& target : sameFile) {
    SCOPED_TRACE(target);
    // Emptied for each target, so that each attempt must report exactly one failure of its own.
    tk.messageBoxFake.messages.clear();
    dialog().setFileName(path("a.txt"));
    dialog().willConfirm(target);
    choose("文件另存");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "复制失败");
    EXPECT_EQ(contents("a.txt"), "precious");
    EXPECT_EQ(dialog().fileName(), "");
  }
}

TEST_F(FileCommands, CopyToAPlaceThatCannotBeWrittenFailsAndKeepsTheTarget) {
  put("a.txt", "x");
  // The parent folder is deliberately not created, so the target cannot be opened for writing.
  const std::string target = path("no-such-folder/b.txt");
  dialog().setFileName(path("a.txt"));
  dialog().willConfirm(target);
  choose("文件另存");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "复制失败");
  EXPECT_EQ(v.values.copyTarget, target);
  EXPECT_EQ(dialog().fileName(), "");
}

TEST_F(FileCommands, CopyOverAnExistingFileReplacesItWhole) {
  put("a.txt", "new");
  // The old content is longer than the new, so a copy that wrote over the start without truncating
  // would leave a tail after "new".
  put("b.txt", "a much longer old content");
  dialog().setFileName(path("a.txt"));
  dialog().willConfirm(path("b.txt"));
  choose("文件另存");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "复制成功");
  EXPECT_EQ(contents("b.txt"), "new");
}

}  // namespace
}  // namespace zelmora::testing
