#pragma once
// Text conversion. Inside the program every text is UTF-8.

#include <string>
#include <string_view>

namespace zelmora::platform {

class Codec {
 public:
  virtual ~Codec() = default;

  // File bytes to text: bytes that are valid UTF-8 are taken as they are, anything else as
  // CP936 (GBK as Windows reads it, 0x80 = €) with GB18030 four-byte sequences; bytes that
  // are neither become U+FFFD.
  virtual std::string decode(std::string_view bytes) const = 0;

  // Text to file bytes: CP936, with GB18030's four-byte form for any character CP936 lacks.
  virtual std::string encode(std::string_view text) const = 0;

  // Text to UTF-16 units and back; invalid input becomes U+FFFD.
  virtual std::u16string toUtf16(std::string_view text) const = 0;
  virtual std::string toUtf8(std::u16string_view units) const = 0;
};

}  // namespace zelmora::platform
