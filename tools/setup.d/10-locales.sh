#!/usr/bin/env bash
# The Chinese locale the tests run the program under (GTK's and WebKit's own texts in Chinese).
# Quick when it is there already.
set -euo pipefail
if locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Generating the locale zh_CN.UTF-8"
if [ -f /etc/locale.gen ] && grep -q '^# *zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
  $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
elif ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
  echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
fi
$sudo locale-gen >/dev/null
