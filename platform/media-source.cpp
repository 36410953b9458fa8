/*
 * Turns a playlist row's address into either a URI to load or a refusal text. The address becomes
 * a URI, its scheme is checked against the two tables, and a file URI is decoded to a path whose
 * facts decide whether it may play. The RIFF check stands apart: it judges bytes its caller has
 * already read.
 */
#include "platform/media-source.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/address.h"

namespace zelmora::platform {
namespace {

// A row must not be able to pick an arbitrary GStreamer source (fd://, appsrc://, device
// sources…).
constexpr std::array<std::string_view, 5> kPlayableSchemes = {"file", "http", "https", "rtsp",
                                                              "rtsps"};
constexpr std::array<std::string_view, 2> kMmsSchemes = {"mms", "mmsh"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& table, std::string_view s) {
  return std::find(table.begin(), table.end(), s) != table.end();
}

// Lowercased so that "HTTP:" matches the tables; without a colon the whole text comes back.
std::string lowerScheme(std::string_view uri) {
  std::string scheme(uri.substr(0, uri.find(':')));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// -1 marks a character that is no hex digit, which lets pathOfFileUri keep a malformed escape as
// written.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* refusalOf(FileFacts::Kind kind) {
  switch (kind) {
    case FileFacts::Kind::Regular: return "";
    case FileFacts::Kind::Missing: return "找不到文件";
    case FileFacts::Kind::Folder: return "这是文件夹，不是音频文件";
    case FileFacts::Kind::Pipe: return "这是管道（FIFO），不是普通文件";
    case FileFacts::Kind::Socket: return "这是套接字，不是普通文件";
    case FileFacts::Kind::Device: return "这是设备文件，不是普通文件";
    case FileFacts::Kind::Other: break;
  }
  return "不是普通文件";
}

}  // namespace

std::string pathOfFileUri(std::string_view uri) {
  if (lowerScheme(uri) != "file") return {};
  std::string_view rest = uri.substr(uri.find(':') + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    if (slash == std::string_view::npos) return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return {};
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    // Tested before decoding, so a "%3F" or "%23" stays part of the file name while a bare "?" or
    // "#" ends the path.
    if (c == '?' || c == '#') break;
    if (c == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      // "%20" gives 2 * 16 + 0 = 32, a space.
      c = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      i += 2;
    }
    if (c == '\0') return {};
    path += c;
  }
  return path;
}

MediaSource mediaSourceFor(std::string_view address, const std::vector<Drive>& drives,
                           Files& files) {
  MediaSource source;
  if (address.empty()) return source;
  std::string uri = toUri(address, drives);
  std::string scheme = lowerScheme(uri);
  if (oneOf(kMmsSchemes, scheme)) {
    source.refusal = "不支持 " + scheme + ":// 地址（没有可播放它的组件）";
    return source;
  }
  if (!oneOf(kPlayableSchemes, scheme)) {
    source.refusal = "不支持这种地址";
    return source;
  }
  if (scheme == "file") {
    source.path = pathOfFileUri(uri);
    if (source.path.empty()) {
      source.refusal = "不是本机文件的地址";
      return source;
    }
    source.facts = files.facts(source.path);
    // A playlist written on Windows names its songs in any case, in GBK names: the user chose
    // the list, so its rows resolve wherever the list points.
    if (source.facts.kind == FileFacts::Kind::Missing) {
      if (auto found = files.windowsName(source.path, "/")) {
        source.path = std::move(*found);
        source.facts = files.facts(source.path);
        // The URI must follow the path to the name that was found, or the player would load the
        // missing one.
        uri = toUri(source.path, {});
      }
    }
    source.refusal = refusalOf(source.facts.kind);
    // A refused file keeps its path and facts; only uri stays empty.
    if (!source.refusal.empty()) return source;
  }
  source.uri = std::move(uri);
  return source;
}

bool riffHeaderOverstates(std::string_view head, std::uint64_t size) {
  if (head.size() < 8 || head.substr(0, 4) != "RIFF") return false;
  std::uint64_t claimed = 0;
  // The size is little-endian, so the highest byte is read first: 00 00 40 00 gives 4194304.
  for (int i = 3; i >= 0; --i) claimed = claimed << 8 | static_cast<unsigned char>(head[4 + i]);
  if (claimed == 0 || claimed == 0xFFFFFFFFu) return false;
  claimed += 8;  // the chunk's own id and size
  // The first test keeps the unsigned subtraction from wrapping. A claim of 4194312 is an
  // overstatement for a 1000-byte file, but not for one of 2097152 bytes, since a quarter of it is
  // 1048578.
  return claimed > size && claimed - size > (1u << 20) && claimed / 4 > size;
}

}  // namespace zelmora::platform
