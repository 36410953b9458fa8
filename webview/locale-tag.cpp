/*
 * Picks one locale name, splits it into language and territory, checks both and joins them with a
 * hyphen in the usual case.
 */
#include "webview/locale-tag.h"

#include <cctype>

namespace zelmora::webview {
namespace {

bool allOf(std::string_view s, int (*test)(int)) {
  // The unsigned type matters: the cctype tests are undefined for negative values other than EOF.
  // An empty string passes, so callers check the length too.
  for (unsigned char c : s) {
    if (!test(c)) return false;
  }
  return true;
}

}  // namespace

std::string languageTagFor(std::string_view lcAll, std::string_view lcMessages,
                           std::string_view lang) {
  // Only the first non-empty setting is considered: "C" in lcAll gives "en-US" even when lang is
  // "zh_CN.UTF-8".
  std::string_view name = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  // language[_territory][.codeset][@modifier]
  name = name.substr(0, name.find_first_of(".@"));
  std::string_view language = name.substr(0, name.find('_'));
  std::string_view territory = name.find('_') == std::string_view::npos
                                   ? std::string_view{}
                                   : name.substr(name.find('_') + 1);
  bool languageOk = language.size() >= 2 && language.size() <= 3 && allOf(language, isalpha);
  // Three digits are a numeric region, as in "es_419", which becomes "es-419".
  bool territoryOk = territory.empty() || ((territory.size() == 2 && allOf(territory, isalpha)) ||
                                           (territory.size() == 3 && allOf(territory, isdigit)));
  if (!languageOk || !territoryOk) return "en-US";  // C, POSIX and anything we cannot read
  std::string tag;
  for (char c : language) tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!territory.empty()) {
    tag += '-';
    for (char c : territory) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return tag;
}

}  // namespace zelmora::webview
