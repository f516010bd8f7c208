#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only when one is missing.
set -euo pipefail
# A font, so text measured under the offscreen platform has real widths.
packages=(cmake g++ make pkg-config qtbase5-dev libqt5sql5-sqlite libssl-dev libcpp-httplib-dev sqlite3 libsqlite3-dev fonts-dejavu-core
  # The password store (libsecret is loaded at run time); the message bus and password store of the tests, and of
  # the run command where no desktop session brings them (dbus-run-session, dbus-send, gnome-keyring-daemon).
  qtkeychain-qt5-dev libsecret-1-0 dbus-daemon dbus-bin gnome-keyring)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
