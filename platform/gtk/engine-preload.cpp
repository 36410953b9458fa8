/*
 * Works out the LD_PRELOAD value for the engine's processes. enginePreload starts from the voice
 * and, unsandboxed, adds the path mesaLlvm answers. mesaLlvm first makes sure from the environment
 * and the vendor folders that Mesa is the one choice, then takes the LLVM name from
 * neededLibraries, which reads the driver's ELF tables from a mapped file without loading the
 * driver. Where a check fails the answer is empty rather than an error, so the engine merely goes
 * without that preload. Nothing is kept between calls.
 */
#include "platform/gtk/engine-preload.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zelmora::gtk {
namespace {

// Folders glvnd reads EGL vendor files from, unless the environment names others.
constexpr const char* kVendorFolders[] = {"/etc/glvnd/egl_vendor.d",
                                          "/usr/share/glvnd/egl_vendor.d"};

// The read-only bytes of one regular file, mapped for the object's lifetime. Where opening,
// checking or mapping fails, data_ stays null and both read and string answer false, so a caller
// needs no separate test.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(p);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    // A mapping outlives its descriptor, so the descriptor can go whether or not the mapping
    // worked.
    close(fd);
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // A copy of the T at offset, or false when it does not lie wholly inside the file.
  template <typename T>
  bool read(std::uint64_t offset, T& out) const {
    // Subtracting after the first test keeps a huge offset from wrapping round, as offset +
    // sizeof(T) could.
    if (!data_ || offset > size_ || size_ - offset < sizeof(T)) return false;
    // Copied bytewise because the offset need not suit T's alignment.
    std::memcpy(&out, data_ + offset, sizeof(T));
    return true;
  }
  // The zero-terminated string at offset, or nullopt-like false when it runs off the file.
  bool string(std::uint64_t offset, std::string& out) const {
    if (!data_ || offset >= size_) return false;
    const void* end = std::memchr(data_ + offset, '\0', size_ - offset);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(data_ + offset),
               static_cast<const unsigned char*>(end) - (data_ + offset));
    return true;
  }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A variable set to the empty text counts as not set.
bool isSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// True when every vendor file glvnd would read names Mesa (50_mesa.json and the like).
bool mesaIsTheOnlyVendor() {
  // Stays false when neither folder has a .json file: finding no vendor is not taken for Mesa.
  bool mesa = false;
  for (const char* folder : kVendorFolders) {
    DIR* dir = opendir(folder);
    if (!dir) continue;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (!name.ends_with(".json")) continue;
      if (name.find("mesa") == std::string_view::npos) {
        closedir(dir);
        return false;
      }
      mesa = true;
    }
    closedir(dir);
  }
  return mesa;
}

// stat follows links, so a library name that links to a regular file passes.
bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> neededLibraries(const std::string& path) {
  MappedFile file(path);
  Elf64_Ehdr header{};
  if (!file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != (__BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB) ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    return {};
  std::vector<Elf64_Phdr> loads;
  Elf64_Phdr dynamic{};
  bool haveDynamic = false;
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    if (!file.read(header.e_phoff + i * sizeof(Elf64_Phdr), ph)) return {};
    if (ph.p_type == PT_LOAD) loads.push_back(ph);
    if (ph.p_type == PT_DYNAMIC) {
      dynamic = ph;
      haveDynamic = true;
    }
  }
  if (!haveDynamic) return {};
  std::uint64_t stringsAddress = 0;
  bool haveStrings = false;
  // Offsets into the string table, held back until the table is found, since DT_STRTAB may come
  // after the DT_NEEDED entries.
  std::vector<std::uint64_t> needed;
  for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.p_filesz; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!file.read(dynamic.p_offset + at, entry)) return {};
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
    if (entry.d_tag == DT_STRTAB) {
      stringsAddress = entry.d_un.d_ptr;
      haveStrings = true;
    }
  }
  if (!haveStrings) return {};
  // The string table is given by its address once loaded: the segment holding it says where
  // it lies in the file.
  std::uint64_t stringsOffset = 0;
  bool placed = false;
  for (const Elf64_Phdr& load : loads) {
    if (stringsAddress >= load.p_vaddr && stringsAddress - load.p_vaddr < load.p_filesz) {
      // With p_vaddr 0x1000, p_offset 0x400 and a table address of 0x1200, the table starts at
      // byte 0x600 of the file.
      stringsOffset = stringsAddress - load.p_vaddr + load.p_offset;
      placed = true;
      break;
    }
  }
  if (!placed) return {};
  std::vector<std::string> names;
  for (std::uint64_t offset : needed) {
    std::string name;
    if (offset > UINT64_MAX - stringsOffset || !file.string(stringsOffset + offset, name))
      return {};
    names.push_back(std::move(name));
  }
  return names;
}

bool preloadable(const std::string& path) {
  if (path.find_first_of(" \t\n:") != std::string::npos) return false;
  return path.starts_with("/usr/") || path.starts_with("/lib/") || path.starts_with("/lib64/");
}

std::string mesaLlvm(const std::string& libDir) {
  if (libDir.empty() || isSet("__EGL_VENDOR_LIBRARY_FILENAMES") ||
      isSet("__EGL_VENDOR_LIBRARY_DIRS") || isSet("LIBGL_DRIVERS_PATH") || !mesaIsTheOnlyVendor())
    return {};
  for (const std::string& name : neededLibraries(libDir + "/dri/swrast_dri.so")) {
    // The first plain name starting with libLLVM decides: if its file in libDir fails the test
    // below, no later name is tried.
    if (!name.starts_with("libLLVM") || name.find('/') != std::string::npos) continue;
    const std::string llvm = libDir + "/" + name;
    if (!preloadable(llvm) || !exists(llvm)) return {};
    return llvm;
  }
  return {};
}

std::string enginePreload(const std::string& voice, const std::string& libDir, bool sandboxed) {
  // An unsuitable voice path drops out alone; LLVM may still follow, then without a leading colon.
  std::string preload = preloadable(voice) ? voice : "";
  if (sandboxed) return preload;
  if (std::string llvm = mesaLlvm(libDir); !llvm.empty()) {
    if (!preload.empty()) preload += ":";
    preload += llvm;
  }
  return preload;
}

}  // namespace zelmora::gtk
