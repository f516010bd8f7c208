#!/usr/bin/env bash
# Builds release binaries, starts the local development service with a demo account, then the client.
# The service stops when the client exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Second half, run by dbus-run-session below on a message bus of its own: a password store for that bus, its
# keyring unlocked before the client starts (a store that has to ask for a keyring password would cover the
# client's window with its prompt), then the client.
if [ "${1:-}" = "--with-keyring" ]; then
  keyring_home="$2"
  shift 2
  key_file="$keyring_home/unlock-key"
  if [ ! -s "$key_file" ]; then
    # The keyring file is encrypted with this key; only this user may read either.
    (umask 077 && head -c 32 /dev/urandom | base64 >"$key_file")
  fi
  control="$(mktemp -d)"
  # Its own data and control folders, so that it neither touches nor meets a desktop session's keyring.
  XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$control" \
    gnome-keyring-daemon --foreground --components=secrets --unlock <"$key_file" >/dev/null &
  keyring_pid=$!
  stop_keyring() {
    kill -TERM "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
    rm -rf "$control"
  }
  trap stop_keyring EXIT
  has_store() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
  }
  for _ in $(seq 1 100); do
    has_store && break
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! has_store; then
    echo "The password store (gnome-keyring-daemon) did not start; the password will not be remembered." >&2
  fi
  status=0
  "$@" || status=$?
  exit "$status"
fi

# A window needs a display: say how to get one rather than start a window nobody can see.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it on a desktop, or under a virtual X server:  xvfb-run -a -s '-screen 0 1280x1024x24' $0" >&2
  exit 1
fi
"$root/scripts/deps.sh"
build="${VELLUMO_RUN_BUILD_DIR:-$root/build-release}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELLUMO_BUILD_TESTS=OFF -DVELLUMO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

# The service keeps its model, documents and certificates here, so they survive a restart.
data="${XDG_DATA_HOME:-$HOME/.local/share}/vellumo-devservice"
mkdir -p "$data"
chmod 700 "$data"
user="demo"
password_file="$data/demo-password"
if [ ! -s "$password_file" ]; then
  # A fresh random password per machine; the client never carries one built in.
  (umask 077 && head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 20 >"$password_file")
fi
log="$data/devservice.out"
# "-test" reaches the development addresses the build was configured with: the service listens on their ports.
port_of() {
  sed -n "s|^$1:STRING=.*://[^:/]*:\([0-9]*\)/.*|\1|p" "$build/CMakeCache.txt"
}
api_port="$(port_of VELLUMO_DEVSERVICE_BASE)"
web_port="$(port_of VELLUMO_DEVSERVICE_WEB)"
alive_port="$(port_of VELLUMO_DEVSERVICE_ALIVE)"
"$build/devservice/vellumo-devservice" --data "$data/service" --user "$user" --password-file "$password_file" \
  --api-port "${api_port:-47443}" --web-port "${web_port:-47444}" --alive-port "${alive_port:-47480}" \
  >"$log" 2>&1 &
service_pid=$!
stop_service() {
  kill -TERM "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT

for _ in $(seq 1 200); do
  grep -q '^CA certificate:' "$log" && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "The development service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^CA certificate:' "$log" || { echo "The development service did not answer in time." >&2; exit 1; }
echo "Development service (data in $data/service):"
sed 's/^/  /' "$log"
echo "  demo account: $user, password: $(cat "$password_file")"

# The client trusts the service's own authority through the file beside its executable; checks stay on.
ca="$(sed -n 's/^CA certificate: //p' "$log")"
mkdir -p "$build/certs"
cp "$ca" "$build/certs/devs-cert.pem"

# A desktop session brings a message bus and its own password store. Without one (a server, xvfb-run) the client
# would have nowhere to keep the password: it gets a bus and a keyring of its own, kept between starts.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  "$build/vellumo-sync" -test "$@"
else
  keyring_home="${XDG_DATA_HOME:-$HOME/.local/share}/vellumo-sync-keyring"
  mkdir -p "$keyring_home/data"
  chmod 700 "$keyring_home"
  echo "No session bus: the password is kept in the keyring under $keyring_home"
  dbus-run-session -- "$root/scripts/run.sh" --with-keyring "$keyring_home" "$build/vellumo-sync" -test "$@"
fi
