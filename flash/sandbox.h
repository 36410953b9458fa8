#pragma once
// The sandboxes of the original Flash player, and what the player page of each may load.

#include <string>

namespace zelmora::flash {

// The sandbox the original Flash player put a movie in.
enum class Sandbox {
  None,                 // nothing granted
  LocalWithFilesystem,  // a local SWF: its folder and below, no network
  LocalWithNetwork,     // a local SWF with UseNetwork: the network, no local file but itself
  Remote,               // an http(s) SWF: its own server only
  LocalPage,            // a local page: the SWFs of its folder and below
};

// True when path (already resolved) is folder or lies below it.
bool isInside(const std::string& path, const std::string& folder);

// The Content-Security-Policy of the player page for a sandbox.
std::string playerPolicy(Sandbox sandbox);

}  // namespace zelmora::flash
