#include "platform/posix/iconv-codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/posix/utf.h"

namespace zelmora::posix {
namespace {

// GB18030's four-byte form of U+FFFD.
constexpr std::string_view kGbReplacement = "\x84\x31\xA4\x37";
constexpr std::string_view kUtf8Euro = "\xE2\x82\xAC";
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// The eight bytes at from go to to when all of them are ASCII, which both directions copy as
// they are.
bool copyEightAscii(const unsigned char* from, char* to) {
  std::uint64_t eight;
  std::memcpy(&eight, from, 8);
  if (eight & 0x8080808080808080ULL) return false;
  std::memcpy(to, &eight, 8);
  return true;
}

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

// Two-byte codes: lead 0x81..0xFE, trail 0x40..0xFE.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// The UTF-8 of every two-byte code as the machine's iconv reads it, packed with its length
// in the top byte; 0 for a code iconv refuses or reads as more than one character, which
// goes through iconv itself.
std::vector<std::uint32_t> twoByteCodesOf(const IconvHandle& gb) {
  std::vector<std::uint32_t> table((kLastLead - kFirstLead + 1) * kTrails, 0);
  if (!gb.valid()) return table;
  std::string out;
  for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
    for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
      const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::string_view rest(code, 2);
      out.clear();
      if (!gb.convert(rest, out) || !rest.empty() || out.empty() || out.size() > 3 ||
          utf::sequenceLength(out, 0) != out.size())
        continue;
      std::uint32_t packed = static_cast<std::uint32_t>(out.size()) << 24;
      for (std::size_t i = 0; i < out.size(); ++i)
        packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(out[i])) << (8 * i);
      table[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)] = packed;
    }
  }
  return table;
}

// twoByteCodesOf the machine's GB18030, made once for the process at the first decode that
// needs it, whichever codec asks.
const std::vector<std::uint32_t>& twoByteCodes() {
  static const std::vector<std::uint32_t> codes = [] {
    const IconvHandle gb("UTF-8", "GB18030");
    return twoByteCodesOf(gb);
  }();
  return codes;
}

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
  const IconvHandle& gb = handles_->fromGb18030;
  const std::uint32_t* const table = twoByteCodes().data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Characters go through a buffer on the stack: appending two or three bytes at a time to the
  // string costs more than reading them out of the table.
  char buffer[16384];
  constexpr std::size_t kRoom = sizeof buffer - 4;
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < n) {
    if (used >= kRoom) {
      out.append(buffer, used);
      used = 0;
    }
    // Eight ASCII bytes at a time while they last.
    if (i + 8 <= n && used + 8 <= kRoom && copyEightAscii(p + i, buffer + used)) {
      used += 8;
      i += 8;
      continue;
    }
    const unsigned c = p[i];
    if (c < 0x80) {
      buffer[used++] = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= kFirstLead && c <= kLastLead && i + 1 < n && p[i + 1] >= kFirstTrail &&
        p[i + 1] <= kLastTrail) {
      const std::uint32_t packed = table[(c - kFirstLead) * kTrails + (p[i + 1] - kFirstTrail)];
      if (packed) {
        // The bytes in order from the lowest; the length byte written past them is
        // overwritten by what comes next (kRoom leaves four bytes for it).
        const unsigned char bytes[4] = {static_cast<unsigned char>(packed),
                                        static_cast<unsigned char>(packed >> 8),
                                        static_cast<unsigned char>(packed >> 16), 0};
        std::memcpy(buffer + used, bytes, 4);
        used += packed >> 24;
        i += 2;
        continue;
      }
    }
    // Anything else is one character as iconv reads it in a whole text: GB18030's four-byte
    // forms, which fit in four bytes, or a byte that starts no character. glibc's GB18030
    // reads every two-byte code of its CP936 the same way, and the four-byte forms besides;
    // only CP936's single byte 0x80 (€) it refuses, so that one is ours.
    out.append(buffer, used);
    used = 0;
    std::string_view character = bytes.substr(i, 4);
    const std::size_t before = character.size();
    if (gb.valid() && gb.convert(character, out)) {
      i += before;
      continue;
    }
    // Converted up to a byte it refuses: none, or the whole four-byte form before another one
    // it cannot finish (the window ends where the text does).
    i += before - character.size();
    if (character.size() == before) {
      out += c == 0x80 ? kUtf8Euro : kUtf8Replacement;
      ++i;
    }
  }
  out.append(buffer, used);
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
  if (handles_->bmp.empty()) handles_->bmp.assign(0x10000, 0);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // As in decodeGbk, bytes go through a buffer on the stack.
  char buffer[16384];
  constexpr std::size_t kRoom = sizeof buffer - 8;
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < n) {
    if (used >= kRoom) {
      out.append(buffer, used);
      used = 0;
    }
    if (i + 8 <= n && copyEightAscii(p + i, buffer + used)) {
      used += 8;
      i += 8;
      continue;
    }
    const unsigned lead = p[i];
    if (lead < 0x80) {
      buffer[used++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    // The text is valid UTF-8 by now: the lead byte gives the length.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view character = text.substr(i, length);
    i += length;
    const char32_t c = utf::scalarAt(character, 0, length);
    if (c >= 0x10000) {
      out.append(buffer, used);
      used = 0;
      handles_->encodeByIconv(character, false, out);
      continue;
    }
    // Handing iconv whole texts costs it a re-conversion of its look-ahead at every
    // character CP936 lacks, which made mixed texts quadratic; one lookup per character
    // of the Basic Multilingual Plane is linear and cheap.
    std::uint32_t& code = handles_->bmp[c];
    if (code == 0) {
      std::string bytes;
      handles_->encodeByIconv(character, true, bytes);
      for (unsigned char b : bytes) code = code << 8 | b;
    }
    // The length shows in the value: CP936's one non-ASCII byte (0x80), a two-byte code, or
    // a four-byte code, whose lead bytes are never zero.
    if (code > 0xFFFF) {
      buffer[used++] = static_cast<char>(code >> 24);
      buffer[used++] = static_cast<char>(code >> 16);
    }
    if (code > 0xFF) buffer[used++] = static_cast<char>(code >> 8);
    buffer[used++] = static_cast<char>(code);
  }
  out.append(buffer, used);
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
