#!/usr/bin/env bash
# Makes a bare Debian 12 root (debootstrap --variant=minbase) once, at $1 (default
# /var/cache/zelmora-e2e/bookworm-minbase), from the mirror apt's own sources name. It holds no
# GTK, WebKit, GStreamer or fonts: the portable folder is tried inside it. Built beside its
# final place and renamed, so a cut-off run never leaves a half-made root that looks finished.
set -euo pipefail
root=${1:-/var/cache/zelmora-e2e/bookworm-minbase}
# What every desktop has and the folder takes from the machine (make-portable.py's EXCLUDED):
# the X11 connection and the GPU stack (Mesa, which draws in software under Xvfb).
include=libx11-6,libx11-xcb1,libxcb1,libxcb-render0,libxcb-shm0,libwayland-client0,libwayland-cursor0,libwayland-egl1,libvulkan1,libgl1,libgles2,libegl1,libgbm1,libgl1-mesa-dri,libglx-mesa0,libegl-mesa0
made() { [ -x "$root/bin/sh" ] && [ "$(cat "$root/.complete" 2>/dev/null)" = "$include" ]; }
made && exit 0
# Test scripts run side by side ask for the root at once: one makes it, the others wait for it.
exec 9>"${TMPDIR:-/tmp}/zelmora-$(basename "$root").lock"
flock 9
made && exit 0

mirror=$("$(dirname "$0")"/debian-mirror.sh bookworm)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
parent=$(dirname "$root")
$sudo mkdir -p "$parent"
tmp=$($sudo mktemp -d "$parent/.bookworm-minbase.XXXXXX")
# The log is the caller's own: through sudo, the caller's shell cannot write beside the root.
log=$(mktemp "${TMPDIR:-/tmp}/bookworm-minbase.XXXXXX.log")
trap '$sudo rm -rf "$tmp"; rm -f "$log"' EXIT
echo "Making a minimal Debian 12 root at $root from $mirror" >&2
$sudo debootstrap --variant=minbase --include="$include" bookworm "$tmp" "$mirror" >"$log" 2>&1 || {
  tail -20 "$log" >&2
  exit 1
}
rm -f "$log"
echo "$include" | $sudo tee "$tmp/.complete" >/dev/null
# Its top folder open to all, as "/" is (mktemp made it its owner's alone): an ordinary user's
# sandbox reads the root from there.
$sudo chmod 755 "$tmp"
$sudo rm -rf "$root"
$sudo mv "$tmp" "$root"
trap - EXIT
