#pragma once
// A viewer on the headless toolkit, bound but not yet shown, in a working directory of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora::testing {

// A fresh temporary folder made the working directory; the old one comes back at the end.
class WorkingDirectory {
 public:
  WorkingDirectory() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmora-app-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    std::filesystem::current_path(dir_);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() : v(tk) {
    tk.filesFake.programDir = "/opt/zelmora";
    bind(v);
  }

  // Shows the main window: its created handler runs the start-up sequence.
  void start() { v.main.window->setVisible(true); }

  fake::Window& window() { return fake::as<fake::Window>(v.main.window); }
  fake::Menu& menu() { return fake::as<fake::Menu>(v.main.菜单); }
  fake::WebView& mainView() { return fake::as<fake::WebView>(v.main.超文本浏览框1); }

  WorkingDirectory cwd;
  fake::Toolkit tk;
  Viewer v;
};

}  // namespace zelmora::testing
