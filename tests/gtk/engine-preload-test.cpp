/*
 * Tests the reading of needed library names from ELF files and the building of the engine's
 * LD_PRELOAD value from them. The fixture loads /bin/true once per test and writes damaged copies
 * into a folder of its own, which shows that broken headers yield no invented names. The later
 * tests cover which paths may be preloaded, then when Mesa's LLVM joins the voice library. The
 * last one depends on the machine's Mesa and skips itself without it.
 */
#include "platform/gtk/engine-preload.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zelmora::gtk {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EnginePreload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("zelmora-preload-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    program_ = readAll("/bin/true");
    // header() copies this many bytes without a check; a fatal failure here keeps the test body
    // from running.
    ASSERT_GT(program_.size(), sizeof(Elf64_Ehdr));
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // /bin/true with one field of its headers changed.
  template <typename T>
  std::string patched(std::size_t offset, T value) {
    // The copy below has no bounds check: offset plus the size of T must lie within the program,
    // and T must be as wide as the field, hence the explicit integer types at the calls.
    std::string bytes = program_;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  }
  Elf64_Ehdr header() const {
    Elf64_Ehdr h;
    std::memcpy(&h, program_.data(), sizeof h);
    return h;
  }
  // The file offset of /bin/true's dynamic segment's program header.
  std::size_t dynamicHeaderAt() const {
    const Elf64_Ehdr h = header();
    for (std::size_t i = 0; i < h.e_phnum; ++i) {
      Elf64_Phdr ph;
      // Copied out rather than cast, since the string's bytes carry no promise of alignment for
      // the struct.
      std::memcpy(&ph, program_.data() + h.e_phoff + i * sizeof ph, sizeof ph);
      if (ph.p_type == PT_DYNAMIC) return h.e_phoff + i * sizeof ph;
    }
    // Zero can mean "not found" because the ELF header itself sits at offset 0.
    return 0;
  }

  fs::path folder_;
  std::string program_;
};

TEST_F(EnginePreload, NeededNamesOfARealProgramAndNothingFromABrokenOne) {
  const std::vector<std::string> real = neededLibraries("/bin/true");
  EXPECT_NE(std::find(real.begin(), real.end(), "libc.so.6"), real.end());

  const std::size_t dynamic = dynamicHeaderAt();
  ASSERT_NE(dynamic, 0u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Two rows aim at sums that wrap. An offset of 2^64 - 17 plus a 56-byte program header comes to
  // 39, and a size of 2^64 - 1 added to the segment's offset gives one less than that offset; a
  // check on the sum alone would accept both.
  const Case cases[] = {
      {"empty", ""},
      {"text", "#!/bin/sh\nexit 0\n"},
      {"the header cut short", program_.substr(0, 20)},
      {"the program headers cut off", program_.substr(0, sizeof(Elf64_Ehdr) + 8)},
      {"program headers past the end",
       patched(offsetof(Elf64_Ehdr, e_phoff), std::uint64_t{1} << 40)},
      {"program headers at the very top of the offsets",
       patched(offsetof(Elf64_Ehdr, e_phoff), ~std::uint64_t{0} - 16)},
      {"the dynamic segment past the end",
       patched(dynamic + offsetof(Elf64_Phdr, p_offset), std::uint64_t{1} << 40)},
      {"the dynamic segment's size past the end",
       patched(dynamic + offsetof(Elf64_Phdr, p_filesz), ~std::uint64_t{0})},
      {"32-bit class", patched(EI_CLASS, static_cast<unsigned char>(ELFCLASS32))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A broken file names nothing it does not hold, and never reads outside itself.
    const std::vector<std::string> names = neededLibraries(write("f", c.bytes));
    // An empty list passes too: the names may be fewer than the real ones, but none may be new.
    for (const std::string& n : names)
      EXPECT_NE(std::find(real.begin(), real.end(), n), real.end());
  }
  EXPECT_TRUE(neededLibraries((folder_ / "missing").string()).empty());
  EXPECT_TRUE(neededLibraries(folder_.string()).empty());
}

// Every process that inherits LD_PRELOAD loads each name, the machine's bubblewrap and D-Bus
// proxy too, which see only the machine's folders; and LD_PRELOAD splits at blanks and colons.
TEST_F(EnginePreload, OnlyTheMachinesLibrariesOnPathsThePreloadCanCarry) {
  const struct {
    const char* path;
    bool preloadable;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1", true},
      {"/lib/x86_64-linux-gnu/libflite_cmu_time_awb.so.1", true},
      {"/lib64/libx.so.1", true},
      {"/home/学生/zelmora/lib/libflite_cmu_time_awb.so.1", false},
      {"/opt/zelmora/lib/libflite_cmu_time_awb.so.1", false},
      {"/usr/local/我的 教程/lib/libx.so.1", false},
      {"/usr/lib/a:b/libx.so.1", false},
      {"/usr/lib/a\tb/libx.so.1", false},
      {"/usr/lib/a\nb/libx.so.1", false},
      {"/usrx/lib/libx.so.1", false},
      {"libflite_cmu_time_awb.so.1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(preloadable(c.path), c.preloadable);
    EXPECT_EQ(enginePreload(c.path, "", false), c.preloadable ? c.path : "");
  }
}

TEST_F(EnginePreload, TheVoiceAloneWhereMesaIsNotSureToDraw) {
  const std::string voice = "/lib/voice.so.1";
  EXPECT_EQ(enginePreload(voice, "", false), voice);
  EXPECT_EQ(enginePreload("", "", false), "");
  // A folder without Mesa's driver.
  EXPECT_EQ(enginePreload(voice, folder_.string(), false), voice);
  for (const char* choice :
       {"__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS", "LIBGL_DRIVERS_PATH"}) {
    SCOPED_TRACE(choice);
    ASSERT_EQ(setenv(choice, "/elsewhere", 1), 0);
    EXPECT_EQ(enginePreload(voice, "/usr/lib/x86_64-linux-gnu", false), voice);
    // The environment belongs to the whole process, so a choice left set would reach the next
    // round and later tests.
    unsetenv(choice);
  }
}

TEST_F(EnginePreload, MesasLlvmAfterTheVoiceOnThisMachineUnlessSandboxed) {
  const std::string libDir = "/usr/lib/x86_64-linux-gnu";
  const std::string driver = libDir + "/dri/swrast_dri.so";
  if (!fs::exists(driver) || !fs::exists("/usr/share/glvnd/egl_vendor.d/50_mesa.json"))
    GTEST_SKIP() << "no Mesa here";
  std::string llvm;
  // LLVM's library name carries its version, so it is taken from the driver's own list instead of
  // being written here.
  for (const std::string& n : neededLibraries(driver))
    if (n.starts_with("libLLVM")) llvm = libDir + "/" + n;
  if (llvm.empty()) GTEST_SKIP() << "this Mesa links no LLVM";
  // The voice comes first, with a colon between the two; the next check has no voice and so
  // expects no leading colon.
  EXPECT_EQ(enginePreload("/lib/voice.so.1", libDir, false), "/lib/voice.so.1:" + llvm);
  EXPECT_EQ(enginePreload("", libDir, false), llvm);
  // Where bubblewrap and the bus proxy would load it too: the voice alone.
  EXPECT_EQ(enginePreload("/lib/voice.so.1", libDir, true), "/lib/voice.so.1");
  EXPECT_EQ(enginePreload("", libDir, true), "");
}

}  // namespace
}  // namespace zelmora::gtk
