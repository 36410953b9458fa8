/*
 * Builds the HTML page shown in place of an address that could not be displayed, and supplies the
 * Chinese wording for it. failureText and localRedirectText each give a heading and a detail that
 * fit the first two parameters of errorPageHtml, which escapes them and adds the address and two
 * link buttons. leavesTheWeb is the separate test for redirects, made on the scheme alone. No
 * state is kept between calls.
 */
#include "webview/error-page.h"

#include <utility>

#include "platform/html.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace zelmora::webview {

std::string errorPageHtml(std::string_view heading, std::string_view detail,
                          std::string_view address, ErrorPageActions actions) {
  // The address is cut before it is escaped, so the cut cannot land inside an entity such as
  // "&amp;". Comparing sizes afterwards tells whether anything was dropped and an ellipsis is due.
  std::string shown(platform::utf8::clip(address, 300));
  if (shown.size() < address.size()) shown += "…";
  // The policy blocks scripts, images and other loads; 'unsafe-inline' for styles is what lets the
  // style block below apply.
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-"
      "Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\"><title>";
  html += platform::escapeHtml(heading);
  html +=
      "</title><style>body{font:14px \"Noto Sans CJK SC\",\"Noto Sans\",sans-serif;color:#333;"
      "background:#f4f4f4;margin:0;padding:48px}div{max-width:640px;margin:auto;background:#fff;"
      "border:1px solid #ccc;padding:24px 32px}h1{font-size:20px;margin:0 0 12px}"
      "p{line-height:1.6}code{word-break:break-all;color:#555}"
      "a{display:inline-block;min-width:56px;text-align:center;padding:5px 16px;margin:8px 12px 0 "
      "0;"
      "border:1px solid #aaa;border-radius:3px;background:#f6f6f6;color:#222;text-decoration:none}"
      "a:hover{background:#e8e8e8}a.off{color:#aaa;border-color:#ddd;background:#fafafa}"
      "</style></head><body><div><h1>";
  html += platform::escapeHtml(heading);
  html += "</h1><p>";
  html += platform::escapeHtml(detail);
  html += "</p>";
  if (!shown.empty()) {
    html += "<p><code>";
    html += platform::escapeHtml(shown);
    html += "</code></p>";
  }
  // As the toolbar's 后退 and 刷新 do: links the view answers, so the page needs no script
  // and may open no local file itself.
  html += "<p>";
  // The pairs hold pointers into the by-value actions parameter, which outlives the loop, so
  // neither URI is copied.
  for (const auto& [caption, uri] :
       {std::pair{"返回", &actions.backUri}, std::pair{"刷新", &actions.reloadUri}}) {
    if (uri->empty()) {
      // Without an href the element is no link and cannot be followed; aria-disabled tells screen
      // readers what the grey style shows.
      html += std::string("<a role=\"button\" aria-disabled=\"true\" class=\"off\">") + caption +
              "</a>";
    } else {
      html += "<a role=\"button\" href=\"" + platform::escapeHtml(*uri) + "\">" + caption + "</a>";
    }
  }
  html += "</p></div></body></html>";
  return html;
}

FailureText failureText(LoadFailure failure) {
  // There is no default label, so a compiler that checks switches can report an enumerator added
  // without a case. Other, and a value outside the enum, reach the general text at the end.
  switch (failure) {
    case LoadFailure::FileMissing:
      return {"找不到这个文件", "地址指向的文件不存在，可能已被移走或改名。请检查地址是否写对。"};
    case LoadFailure::FileUnreadable: return {"无法读取这个文件", "没有读取这个文件的权限。"};
    case LoadFailure::ConnectionRefused:
      return {"网站拒绝了连接",
              "这个网站的服务器拒绝了连接，它可能没有运行或暂时不能使用。请稍后按“刷新”再试。"};
    case LoadFailure::TimedOut:
      return {"连接超时", "这个网站的服务器很久没有回应。请稍后按“刷新”再试。"};
    case LoadFailure::NoNetwork:
      return {"无法连接到网络", "连不上这个网站所在的网络。请检查电脑是否已连上网络，再按“刷新”。"};
    case LoadFailure::SiteUnknown:
      return {"找不到这个网站",
              "找不到这个网站的服务器。请检查网址是否写对，以及电脑是否已连上网络。"};
    case LoadFailure::NoSecureConnection:
      return {
          "无法建立安全连接",
          "这个网站的安全连接没能建立，或者它的安全证书不可信。为保护你的信息，没有打开此网页。"};
    case LoadFailure::AddressNotShown:
      return {"无法打开这种地址", "这个地址既不是网页，也不是本机上的文件，无法显示。"};
    case LoadFailure::RestrictedPort:
      return {"此端口不能打开", "这个地址用的端口通常用于网页以外的服务，为安全起见不能打开。"};
    case LoadFailure::Other: break;
  }
  return {"无法显示此网页", "打开这个地址时出错了。请检查地址，或者稍后按“刷新”再试。"};
}

FailureText localRedirectText() {
  return {"网站试图打开本机上的文件",
          "这个网站把网页转向了本机上的文件或本程序内部的地址。网上的网页不能打开本机上的文件，"
          "所以没有打开。"};
}

bool leavesTheWeb(std::string_view uri) {
  return !platform::text::hasScheme(uri, "http") && !platform::text::hasScheme(uri, "https");
}

}  // namespace zelmora::webview
