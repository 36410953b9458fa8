#!/bin/bash
# Prints the Debian mirror this machine's apt sources name (the first that is not the security
# archive), so a root is made from where apt itself fetches; deb.debian.org where none is named.
#   debian-mirror.sh [SUITE]   SUITE: take only one-line sources that name it (bookworm)
set -euo pipefail
suite=${1:-}
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  awk -v suite="$suite" '$1 == "deb" && (suite == "" || index($0, suite)) && !/security/ {
    for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }' || true)
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '$1 == "URIs:" && $2 !~ /security/ { print $2; exit }' || true)
fi
echo "${mirror:-http://deb.debian.org/debian}"
