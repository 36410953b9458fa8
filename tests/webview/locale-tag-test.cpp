#include "webview/locale-tag.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::webview {
namespace {

TEST(LanguageTag, FollowsTheLocaleGettextWouldUse) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", "zh_CN.UTF-8", "zh-CN"},
      {"", "", "zh_TW.Big5", "zh-TW"},
      {"", "", "de_DE@euro", "de-DE"},
      {"", "", "sr_RS.UTF-8@latin", "sr-RS"},
      {"", "", "fr", "fr"},
      {"", "", "es_419.UTF-8", "es-419"},
      {"", "", "ast_ES.UTF-8", "ast-ES"},
      {"", "", "C.UTF-8", "en-US"},
      {"", "", "C", "en-US"},
      {"", "", "POSIX", "en-US"},
      {"", "", "", "en-US"},
      {"", "", "en_US.UTF-8", "en-US"},
      {"", "", "EN_gb", "en-GB"},
      {"", "", "x_y", "en-US"},      // no language we can name
      {"", "", "zh_CN-x", "en-US"},  // a territory that is not one
      {"", "", "en_ABC", "en-US"},   // three letters are no territory, three digits are
      {"", "", "../../etc", "en-US"},
      {"ja_JP.UTF-8", "fr_FR", "zh_CN.UTF-8", "ja-JP"},  // LC_ALL wins
      {"", "fr_FR.UTF-8", "zh_CN.UTF-8", "fr-FR"},       // then LC_MESSAGES
      {"C.UTF-8", "fr_FR", "zh_CN", "en-US"},            // LC_ALL=C overrides the rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + c.lcAll + " LC_MESSAGES=" + c.lcMessages +
                 " LANG=" + c.lang);
    EXPECT_EQ(languageTagFor(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::webview
