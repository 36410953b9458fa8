#!/usr/bin/env bash
# Makes a Debian 13 desktop-like root (debootstrap --variant=minbase trixie plus GTK 3,
# WebKitGTK, GStreamer, the CJK fonts, the ibus and fcitx GTK 3 input method modules with their
# daemons and a pinyin engine each, the canberra GTK module, bubblewrap, xdg-dbus-proxy, dbus,
# the accessibility bus, an XSETTINGS daemon and the desktop portal with its GTK backend) once, at $1 (default
# /var/cache/zelmora-e2e/trixie-desktop), from the mirror apt's own sources name: the portable
# folder is tried inside it against a newer system's own copies of what it carries. Built
# beside its final place and renamed, so a cut-off run never leaves a half-made root.
set -euo pipefail
root=${1:-/var/cache/zelmora-e2e/trixie-desktop}
include=libgtk-3-0t64,libwebkit2gtk-4.1-0,gstreamer1.0-plugins-base,gstreamer1.0-plugins-good,fonts-noto-cjk,ibus-gtk3,fcitx5-frontend-gtk3,libcanberra-gtk3-module,bubblewrap,xdg-dbus-proxy,dbus-daemon,dbus-x11,libgl1-mesa-dri,libglx-mesa0,libegl-mesa0,libegl1,libgles2,libgl1
# A user's session on top, with apt's own resolver: debootstrap takes the first of each
# alternative and follows no virtual package, and these need both. Marked apart (.session), so
# a root made by this script before the session was added is taken as the base, not remade.
session="ibus ibus-libpinyin fcitx5 fcitx5-pinyin xdg-desktop-portal xdg-desktop-portal-gtk at-spi2-core xsettingsd dbus-bin"
base_made() { [ -x "$1/bin/sh" ] && [ "$(cat "$1/.complete" 2>/dev/null)" = "$include" ]; }
made() { base_made "$root" && [ "$(cat "$root/.session" 2>/dev/null)" = "$session" ]; }
made && exit 0
# Test scripts run side by side ask for the root at once: one makes it, the others wait for it.
exec 9>"${TMPDIR:-/tmp}/zelmora-$(basename "$root").lock"
flock 9
made && exit 0

mirror=$("$(dirname "$0")"/debian-mirror.sh)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
parent=$(dirname "$root")
$sudo mkdir -p "$parent"
tmp=$($sudo mktemp -d "$parent/.trixie-desktop.XXXXXX")
# The log is the caller's own: through sudo, the caller's shell cannot write beside the root.
log=$(mktemp "${TMPDIR:-/tmp}/trixie-desktop.XXXXXX.log")
trap '$sudo rm -rf "$tmp"; rm -f "$log"' EXIT
if base_made "$root"; then
  echo "Adding a user's session to the Debian 13 desktop root at $root" >&2
  $sudo cp -a "$root/." "$tmp/"
else
  echo "Making a Debian 13 desktop root at $root from $mirror" >&2
  $sudo debootstrap --variant=minbase --include="$include" trixie "$tmp" "$mirror" >"$log" 2>&1 || {
    tail -20 "$log" >&2
    $sudo cp "$tmp/debootstrap/debootstrap.log" "${TMPDIR:-/tmp}/trixie-desktop-debootstrap.log" 2>/dev/null || true
    exit 1
  }
  echo "$include" | $sudo tee "$tmp/.complete" >/dev/null
fi
$sudo bwrap --bind "$tmp" / --dev /dev --proc /proc --tmpfs /tmp --ro-bind /etc/resolv.conf /etc/resolv.conf \
  --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv DEBIAN_FRONTEND noninteractive \
  sh -c "apt-get install -y -q --no-install-recommends $session && apt-get clean" >"$log" 2>&1 || {
  tail -20 "$log" >&2
  exit 1
}
echo "$session" | $sudo tee "$tmp/.session" >/dev/null
# Its top folder open to all, as "/" is (mktemp made it its owner's alone): an ordinary user's
# sandbox reads the root from there.
$sudo chmod 755 "$tmp"
$sudo rm -rf "$root"
$sudo mv "$tmp" "$root"
