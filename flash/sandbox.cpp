/*
 * Decides by text comparison alone whether a path lies in a folder, and builds the player page's
 * policy, in which only the network sources depend on the sandbox.
 */
#include "flash/sandbox.h"

namespace zelmora::flash {

bool isInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.empty()) return false;
  // The test below would look for a second slash, so "/a" would fail under "/".
  if (folder == "/") return path[0] == '/';
  // The slash check keeps siblings out: "/a/bc" is not inside "/a/b". folder must carry no
  // trailing slash.
  return path == folder ||
         (path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

std::string playerPolicy(Sandbox sandbox) {
  // Ruffle itself, its WebAssembly, the styles of its shadow tree, the movie's sound and pictures.
  std::string network = sandbox == Sandbox::LocalWithFilesystem ? "" : " http: https: ws: wss:";
  // network begins with a space because it directly follows another source.
  return "default-src 'none'; script-src zelmora-ruffle: zelmora-flash: 'wasm-unsafe-eval'; "
         "style-src zelmora-ruffle: zelmora-flash: 'unsafe-inline'; font-src zelmora-ruffle: "
         "data:; "
         "connect-src zelmora-flash: zelmora-ruffle:" +
         network +
         "; "
         "img-src zelmora-flash: zelmora-ruffle: data: blob:" +
         network +
         "; "
         "media-src zelmora-flash: zelmora-ruffle: data: blob:" +
         network +
         "; "
         "worker-src zelmora-ruffle: blob:; frame-src 'none'; child-src 'none'; object-src 'none'; "
         "form-action 'none'; base-uri 'none'; frame-ancestors 'none'";
}

}  // namespace zelmora::flash
