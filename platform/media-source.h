#pragma once
// What the music player may open for a playlist row, decided before anything is opened: a
// playlist file comes from anywhere, and opening a pipe blocks, a device never ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"

namespace zelmora::platform {

struct MediaSource {
  std::string uri;      // what the player loads; empty when refused
  std::string path;     // the local file for a file:// source, else empty
  FileFacts facts;      // that file as it was looked up
  std::string refusal;  // why the row is refused, for the status line; empty when it may play
};

// The source for a row: a local path is mapped as platform/address.h says and must name a
// regular file (not a folder, a pipe, a socket or a device; symbolic links followed), found as
// Windows would find it when it does not exist as written (Files::windowsName); a URL
// must use file, http, https, rtsp or rtsps. mms:// and mmsh:// are refused, as no player
// element for them is installed. The empty text gives an empty, unrefused source.
MediaSource mediaSourceFor(std::string_view address, const std::vector<Drive>& drives,
                           Files& files);

// Whether a file's first bytes (head) are a RIFF header (WAV, AVI) whose size claims far
// more than the file (of size bytes) holds: four times as much and a megabyte more. GStreamer
// plays such a file for what it holds, a moment, and a one-row list then starts it again and
// again. The unknown-length marks of streaming writers (0 and 0xFFFFFFFF) claim nothing, and a
// file cut short by a broken download still plays.
bool riffHeaderOverstates(std::string_view head, std::uint64_t size);

// The local path of a file:// URI, percent-escapes decoded; empty when the URI names another
// host or decodes to a zero byte.
std::string pathOfFileUri(std::string_view uri);

}  // namespace zelmora::platform
