#include "flash/movie-file.h"

namespace zelmora::flash {

bool hasSwfSignature(std::string_view head) {
  if (head.size() < 3 || head[1] != 'W' || head[2] != 'S') return false;
  return head[0] == 'F' || head[0] == 'C' || head[0] == 'Z';
}

}  // namespace zelmora::flash
