#include "platform/posix/windows-names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/posix/case-folding.h"
#include "platform/posix/utf.h"

namespace zelmora::posix {
namespace {

// Listings kept at most, counted in entries: a few large folders or many small ones.
constexpr std::size_t kMostCachedEntries = 200000;
// A folder changed this recently may change again within its clock's step (two seconds on
// FAT): its listing is not kept.
constexpr time_t kSettledSeconds = 2;
// Names tried per look-up: folders that differ only by case are rare, and each costs a walk.
constexpr int kMostTries = 64;
// No name on disk is longer than 255 bytes; its UTF-8 form (a GBK name), folded, stays well
// below this.
constexpr std::size_t kLongestName = 1024;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The components of a path, "\" and "/" alike, "." dropped and ".." taken back; nullopt when
// ".." would climb above the root.
std::optional<std::vector<std::string_view>> componentsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find_first_of("/\\", i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  return parts;
}

bool isAbsolute(std::string_view path) {
  return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string out = folder == "/" ? std::string() : folder;
  out += '/';
  out += name;
  return out;
}

}  // namespace

namespace {

// Text folded character by character; empty when it is not UTF-8.
std::string folded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = utf::sequenceLength(text, i);
    if (n == 0) return {};
    utf::append(folded, simpleCaseFold(utf::scalarAt(text, i, n)));
    i += n;
  }
  return folded;
}

// What a zip's name bytes 0x80-0xFF become in an unpacker that reads names without the
// format's UTF-8 flag as code page 437, the format's own rule (Python's zipfile does).
constexpr char32_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The bytes a name was before an unpacker read them as code page 437; empty when some character
// is not one of that code page's.
std::string cp437Bytes(std::string_view name) {
  std::string bytes;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = utf::sequenceLength(name, i);
    if (n == 0) return {};
    const char32_t c = utf::scalarAt(name, i, n);
    i += n;
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      continue;
    }
    const auto* at = std::find(std::begin(kCp437High), std::end(kCp437High), c);
    if (at == std::end(kCp437High)) return {};
    bytes += static_cast<char>(0x80 + (at - std::begin(kCp437High)));
  }
  return bytes;
}

}  // namespace

std::string WindowsNames::gbkReading(std::string_view name) const {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return {};
  // The codec takes valid UTF-8 as it is; a name that is both is read as GBK here all the same.
  std::string text;
  if (utf::isValid(name)) {
    // "\xCD\xBC\xC6\xAC" is 图片 in GBK and two letters in UTF-8: both readings count.
    text = codec_.decodeGbk(name);
  } else {
    text = codec_.decode(name);
  }
  // Bytes that are not GBK name nothing that could be asked for otherwise.
  if (text.empty() || text.find("\xEF\xBF\xBD") != std::string::npos) return {};
  return text;
}

std::string WindowsNames::zipReading(std::string_view name) const {
  if (!utf::isValid(name)) return {};
  const std::string bytes = cp437Bytes(name);
  if (bytes.empty() || bytes == name) return {};
  return gbkReading(bytes);
}

std::string WindowsNames::comparable(std::string_view name) const {
  if (utf::isValid(name)) return folded(name);
  const std::string text = gbkReading(name);
  return text.empty() ? std::string() : folded(text);
}

const WindowsNames::Folder* WindowsNames::listing(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto known = folders_.find(folder);
  if (known != folders_.end()) {
    const Folder& f = known->second;
    if (f.device == st.st_dev && f.inode == st.st_ino && f.modified.tv_sec == st.st_mtim.tv_sec &&
        f.modified.tv_nsec == st.st_mtim.tv_nsec)
      return &f;
    cachedEntries_ -= f.entries;
    folders_.erase(known);
  }
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return nullptr;
  Folder f;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.modified = st.st_mtim;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A name on disk counts under each way Windows may have written it.
    std::string key = comparable(name);
    if (!key.empty()) f.byName[key].emplace_back(name);
    if (utf::isValid(name)) {
      for (const std::string& reading : {gbkReading(name), zipReading(name)}) {
        if (reading.empty()) continue;
        std::string other = folded(reading);
        auto& names = f.byName[other];
        if (other != key && std::find(names.begin(), names.end(), name) == names.end())
          names.emplace_back(name);
      }
    }
    ++f.entries;
  }
  for (auto& [key, names] : f.byName) std::sort(names.begin(), names.end());
  if (cachedEntries_ + f.entries > kMostCachedEntries) {
    folders_.clear();
    cachedEntries_ = 0;
  }
  const bool settled = st.st_mtim.tv_sec + kSettledSeconds < ::time(nullptr);
  if (!settled || f.entries > kMostCachedEntries) {
    // Used once, not kept: the one slot for it is taken again by the next listing.
    auto& slot = scratch_;
    slot = std::move(f);
    return &slot;
  }
  cachedEntries_ += f.entries;
  return &folders_.emplace(folder, std::move(f)).first->second;
}

std::optional<std::string> WindowsNames::walk(const std::string& folder,
                                              const std::vector<std::string_view>& rest,
                                              std::size_t at, int& tries) {
  const bool last = at + 1 == rest.size();
  const std::string_view name = rest[at];
  // What an entry is worth: the file itself at the end, a folder to go on in otherwise.
  auto follow = [&](const std::string& path) -> std::optional<std::string> {
    if (++tries > kMostTries) return std::nullopt;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    if (last) return path;
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    return walk(path, rest, at + 1, tries);
  };
  if (auto found = follow(joined(folder, name))) return found;
  if (tries > kMostTries || name.size() > kLongestName) return std::nullopt;
  const Folder* f = listing(folder);
  if (!f) return std::nullopt;
  const std::string key = comparable(name);
  if (key.empty()) return std::nullopt;
  auto match = f->byName.find(key);
  if (match == f->byName.end()) return std::nullopt;
  // A copy: the walk below may list other folders, which can drop this listing.
  const std::vector<std::string> names = match->second;
  for (const std::string& candidate : names) {
    if (candidate == name) continue;  // tried first, as written
    if (auto found = follow(joined(folder, candidate))) return found;
    if (tries > kMostTries) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> WindowsNames::find(std::string_view path, std::string_view within) {
  if (!isAbsolute(path) || !isAbsolute(within)) return std::nullopt;
  auto parts = componentsOf(path);
  auto root = componentsOf(within);
  if (!parts || !root || parts->size() <= root->size()) return std::nullopt;
  // The folder itself may be named in another case too ("/D:/Course/…" for ~/course): the path
  // is then taken inside it, where it stays.
  auto sameName = [this](std::string_view asked, std::string_view onDisk) {
    if (asked == onDisk) return true;
    const std::string key = comparable(asked);
    if (key.empty()) return false;
    if (key == comparable(onDisk)) return true;
    if (!utf::isValid(onDisk)) return false;
    for (const std::string& reading : {gbkReading(onDisk), zipReading(onDisk)}) {
      if (!reading.empty() && key == folded(reading)) return true;
    }
    return false;
  };
  if (!std::equal(root->begin(), root->end(), parts->begin(), sameName)) return std::nullopt;
  std::string folder = "/";
  for (std::size_t i = 0; i < root->size(); ++i) {
    if (i > 0) folder.push_back('/');
    folder.append((*root)[i].data(), (*root)[i].size());
  }
  const std::vector<std::string_view> rest(parts->begin() + static_cast<long>(root->size()),
                                           parts->end());
  int tries = 0;
  return walk(folder, rest, 0, tries);
}

std::string namesFolderFor(std::string_view pagePath, std::string_view programFolder) {
  while (programFolder.size() > 1 && programFolder.back() == '/') programFolder.remove_suffix(1);
  if (!programFolder.empty() && programFolder != "/" &&
      pagePath.substr(0, programFolder.size()) == programFolder &&
      pagePath.size() > programFolder.size() && pagePath[programFolder.size()] == '/')
    return std::string(programFolder);
  std::size_t slash = pagePath.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(pagePath.substr(0, slash));
}

WindowsNames& windowsNames() {
  static WindowsNames names;
  return names;
}

}  // namespace zelmora::posix
