#pragma once
// Text conversion through glibc's iconv.

#include <memory>
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace zelmora::posix {

class IconvCodec : public platform::Codec {
 public:
  IconvCodec();
  ~IconvCodec() override;
  IconvCodec(const IconvCodec&) = delete;
  IconvCodec& operator=(const IconvCodec&) = delete;

  // Valid UTF-8 as it is (a byte-order mark included); otherwise CP936 with GB18030's
  // four-byte forms, one U+FFFD for each byte that starts no character. Zero bytes stay.
  std::string decode(std::string_view bytes) const override;
  // The same bytes read as CP936 with GB18030's four-byte forms even where they are valid
  // UTF-8 too ("\xCD\xBC\xC6\xAC" is 图片 in GBK, "ͼƬ" in UTF-8).
  std::string decodeGbk(std::string_view bytes) const;
  // CP936, falling back per character to GB18030. Invalid UTF-8 is encoded as U+FFFD. The
  // 24 private-use code points that glibc's GB18030 cannot write become U+FFFD too.
  std::string encode(std::string_view text) const override;
  std::u16string toUtf16(std::string_view text) const override;
  std::string toUtf8(std::u16string_view units) const override;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace zelmora::posix
