#pragma once
// How an address text maps onto what the web view and the player load.
//
// An address with a URL scheme goes as it is. Anything else is a local path: a drive prefix
// "X:" is mapped through the drive table, every "\" becomes "/", and the result is loaded as a
// file:// URI.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace zelmora::platform {

// True for "scheme:…" with a scheme of two or more letters (so "C:\x" is a path).
bool hasUrlScheme(std::string_view address);

// The local path an address names ("D:\a\b" → "<home>/a/b", "/opt\动画.swf" → "/opt/动画.swf").
std::string localPath(std::string_view address, const std::vector<Drive>& drives);

// The local path a Windows absolute name means through the drive table, as the address box maps
// it: D:\课程\a.xml, d:/课程/a.xml or /D:/课程/a.xml (the path of file:///D:/课程/a.xml) →
// "<home>/课程/a.xml". Empty for any other name, for a drive-relative one (D:a.xml) and for a
// letter no drive has.
std::string drivePath(std::string_view name, const std::vector<Drive>& drives);

// The URI to load: schemed addresses unchanged, local paths as percent-encoded file:// URIs.
std::string toUri(std::string_view address, const std::vector<Drive>& drives);

// A URI as people read it: percent-escapes that form valid UTF-8 decoded
// ("file:///opt/t/%E5%8A%A8.swf" → "file:///opt/t/动.swf"), and blanks but a last one
// ("Zelmora%20教程" → "Zelmora 教程"); escapes of other reserved ASCII characters and of
// invalid bytes stay escaped.
std::string displayAddress(std::string_view uri);

// The address as the address box shows it: displayAddress of at most the first
// kLongestShownAddress bytes of uri, cut before an escape it would split. A page may set an
// address of any length (location.hash); nobody reads past the first screenfuls, and a text
// field laid out at megabytes a line takes the program's memory and time.
inline constexpr std::size_t kLongestShownAddress = 32 * 1024;
std::string shownAddress(std::string_view uri);

// The longest address the program hands the web engine, in the engine's own form. A page that
// gives itself a longer one is ended inside its web process (platform/gtk/web/page-guard.cpp)
// before the engine sends it on: the engine's side in the program's process makes a dozen
// copies of every address a page sets. Browsers stop at about the same length.
inline constexpr std::size_t kLongestAddress = 2 * 1024 * 1024;

// At most how long uri becomes once the web engine has parsed it: the engine writes blanks,
// controls, bytes past ASCII and a few marks as "%XX", so each of those counts three.
std::size_t engineLength(std::string_view uri);

// What Go makes of a text typed into the address box.
enum class TypedKind {
  Address,  // opened as it is: empty, schemed, a drive or Windows path, an absolute path, an
            // existing file
  Host,     // a host name or an IPv4 address, optionally with a port and a path: opened as http
  Words,    // anything else: searched
};

// Classifies a typed text. fileExists is asked about the local path a schemeless text would
// open ("readme.txt" opens "/readme.txt"): an existing file wins over a host or words.
TypedKind classifyTyped(std::string_view text,
                        const std::function<bool(const std::string&)>& fileExists);

// The text a host-like typed text opens: "http://" before it, blanks around it dropped.
std::string hostAddress(std::string_view text);

}  // namespace zelmora::platform
