#!/bin/sh
# Fails when clang-format (with the repository's .clang-format) would change a C++ file.
# usage: tools/check-format.sh [SOURCE_ROOT]
# Files listed in tools/format-exempt.txt are not checked yet: they were being rewritten when
# the style became a check, and each leaves the list once it has been formatted.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is missing (tools/debian-packages.txt)"; exit 1; }
exempt=tools/format-exempt.txt
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . -path ./tools/ruffle -prune -o -path './build*' -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
bad=0
for f in $files; do
  [ -f "$f" ] || continue
  if [ -f "$exempt" ] && grep -qxF "$f" "$exempt"; then continue; fi
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "$f: not formatted (clang-format -i $f)"
    bad=1
  fi
done
exit $bad
