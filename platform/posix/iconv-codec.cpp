#include "platform/posix/iconv-codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/posix/utf.h"

namespace zelmora::posix {
namespace {

// GB18030's four-byte form of U+FFFD.
constexpr std::string_view kGbReplacement = "\x84\x31\xA4\x37";
constexpr std::string_view kUtf8Euro = "\xE2\x82\xAC";
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of in as it can, appending to out; answers false and leaves in at the
  // offending bytes when a sequence cannot be converted.
  bool convert(std::string_view& in, std::string& out) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16384];
    char* source = const_cast<char*>(in.data());
    std::size_t sourceLeft = in.size();
    bool ok = true;
    while (true) {
      char* target = buffer;
      std::size_t targetLeft = sizeof buffer;
      std::size_t r = iconv(cd_, &source, &sourceLeft, &target, &targetLeft);
      int error = errno;
      out.append(buffer, static_cast<std::size_t>(target - buffer));
      if (r != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      ok = false;
      break;
    }
    in = std::string_view(source, sourceLeft);
    return ok;
  }

 private:
  iconv_t cd_;
};

}  // namespace

struct IconvCodec::Handles {
  IconvHandle fromGb18030{"UTF-8", "GB18030"};
  IconvHandle toCp936{"CP936", "UTF-8"};
  IconvHandle toGb18030{"GB18030", "UTF-8"};
  // The bytes of each BMP character once looked up, packed big-endian; 0 until then.
  std::vector<std::uint32_t> bmp;

  // One character: CP936 first when it may serve, else GB18030, else GB18030's U+FFFD;
  // without iconv "?".
  void encodeByIconv(std::string_view character, bool tryCp936, std::string& out) const {
    if (!toCp936.valid() || !toGb18030.valid()) {
      out += '?';
      return;
    }
    std::string bytes;
    // glibc's CP936 answers some characters it lacks (the tags, U+E0000…) with no bytes
    // and no error, so an empty answer counts as a failure too.
    if (tryCp936 && toCp936.convert(character, bytes) && !bytes.empty() && bytes.size() <= 2) {
      out += bytes;
      return;
    }
    bytes.clear();
    if (toGb18030.convert(character, bytes) && (bytes.size() == 2 || bytes.size() == 4)) {
      out += bytes;
      return;
    }
    out += kGbReplacement;
  }
};

IconvCodec::IconvCodec() : handles_(std::make_unique<Handles>()) {}
IconvCodec::~IconvCodec() = default;

std::string IconvCodec::decode(std::string_view bytes) const {
  if (utf::isValid(bytes)) return std::string(bytes);
  return decodeGbk(bytes);
}

std::string IconvCodec::decodeGbk(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  // glibc's GB18030 reads every two-byte code of its CP936 the same way, and the four-byte
  // forms besides; only CP936's single byte 0x80 (€) it refuses, so that one is ours.
  const IconvHandle& gb = handles_->fromGb18030;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    if (gb.valid()) {
      if (gb.convert(rest, out)) break;
    } else {
      while (!rest.empty() && static_cast<unsigned char>(rest.front()) < 0x80) {
        out += rest.front();
        rest.remove_prefix(1);
      }
      if (rest.empty()) break;
    }
    out += static_cast<unsigned char>(rest.front()) == 0x80 ? kUtf8Euro : kUtf8Replacement;
    rest.remove_prefix(1);
  }
  return out;
}

std::string IconvCodec::encode(std::string_view text) const {
  std::string clean;
  if (!utf::isValid(text)) {
    clean = utf::sanitized(text);
    text = clean;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    std::size_t n = utf::sequenceLength(text, i);
    std::string_view character = text.substr(i, n);
    i += n;
    char32_t c = utf::scalarAt(character, 0, n);
    if (c >= 0x10000) {
      handles_->encodeByIconv(character, false, out);
      continue;
    }
    // Handing iconv whole texts costs it a re-conversion of its look-ahead at every
    // character CP936 lacks, which made mixed texts quadratic; one lookup per character
    // of the Basic Multilingual Plane is linear and cheap.
    if (handles_->bmp.empty()) handles_->bmp.assign(0x10000, 0);
    std::uint32_t& code = handles_->bmp[c];
    if (code == 0) {
      std::string bytes;
      handles_->encodeByIconv(character, true, bytes);
      for (unsigned char b : bytes) code = code << 8 | b;
    }
    // The length shows in the value: CP936's one non-ASCII byte (0x80), a two-byte code, or
    // a four-byte code, whose lead bytes are never zero.
    if (code > 0xFFFF) {
      out += static_cast<char>(code >> 24);
      out += static_cast<char>(code >> 16);
    }
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code);
  }
  return out;
}

std::u16string IconvCodec::toUtf16(std::string_view text) const {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = utf::sequenceLength(text, i);
    char32_t c = n == 0 ? utf::kReplacement : utf::scalarAt(text, i, n);
    i += n == 0 ? 1 : n;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::string IconvCodec::toUtf8(std::u16string_view units) const {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = utf::kReplacement;
    }
    utf::append(out, c);
  }
  return out;
}

}  // namespace zelmora::posix
