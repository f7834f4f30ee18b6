#!/usr/bin/env bash
# examples/demo.sh BINDIR [--offscreen] [--fresh]
#
# Registers the control module, starts quarn-engine, and opens panelbench in
# the demo folder, which holds default.lay (DROs for X, Y, Z and encoder 1,
# and an emergency button). The demo keeps its settings, class registry and
# layout in its own folder (BINDIR/../demo, or $QUARN_DEMO_DIR), never in
# yours. The engine is stopped when the demo ends.
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset, or $CI set), or
# with --offscreen, the same session runs offscreen by itself: Start Engine
# (the configuration sheet answered with OK), the emergency button, a drag
# on the jog pad, a few seconds of jogging, then a picture of the window in
# demo.png.
# --fresh forgets the demo's settings, so the first-time configuration
# sheet opens again, and puts the example layout back.
set -euo pipefail

usage() { echo "usage: examples/demo.sh BINDIR [--offscreen] [--fresh]" >&2; exit 2; }

[ $# -ge 1 ] || usage
[ -d "$1" ] || { echo "demo: no build at $1 (run ./quarn build)" >&2; exit 1; }
bin=$(cd "$1" && pwd)
shift
examples=$(cd "$(dirname "$0")" && pwd)

offscreen=0 fresh=0
for arg in "$@"; do
  case "$arg" in
    --offscreen) offscreen=1 ;;
    --fresh) fresh=1 ;;
    *) usage ;;
  esac
done
if [ -n "${CI:-}" ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
  offscreen=1
fi

for program in panelbench quarn-engine quarn-regsvr Quarnocx.so; do
  [ -e "$bin/$program" ] || { echo "demo: $bin/$program is missing (run ./quarn build)" >&2; exit 1; }
done

demo=${QUARN_DEMO_DIR:-$(dirname "$bin")/demo}
if [ "$fresh" = 1 ]; then
  rm -rf "$demo/config" "$demo/default.lay"
fi
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

# The demo's own profile and class registry.
export XDG_CONFIG_HOME="$demo/config"
export XDG_DATA_HOME="$demo/data"
unset QUARN_AUTOMATION_REGISTRY
settings="$XDG_CONFIG_HOME/Quarn/Quarnocx.conf"
if [ ! -e "$settings" ]; then
  # A machine whose encoder 1 counts with the X axis; everything else is
  # chosen on the configuration sheet at the first Start Engine.
  mkdir -p "$(dirname "$settings")"
  printf '[Preferences]\nEncoder1=1\n' > "$settings"
fi
[ -e "$demo/default.lay" ] || cp "$examples/default.lay" "$demo/default.lay"

# A device directory of its own, short enough for a socket path.
devices=$(mktemp -d "${TMPDIR:-/tmp}/quarn-demo.XXXXXX")
chmod 700 "$devices"
export QUARN_DEVICE_DIR="$devices"
# Qt wants a runtime directory of the user's; a bare session may have none.
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$devices"
engine_pid=""
stop_engine() {
  if [ -n "$engine_pid" ] && kill -0 "$engine_pid" 2>/dev/null; then
    kill -TERM "$engine_pid" 2>/dev/null || true
    wait "$engine_pid" 2>/dev/null || true
    echo "demo: quarn-engine stopped"
  fi
  rm -rf "$devices"
}
trap stop_engine EXIT
trap 'exit 130' INT TERM

"$bin/quarn-regsvr" "$bin/Quarnocx.so"

"$bin/quarn-engine" --device-dir "$devices" &
engine_pid=$!
socket="$devices/{0D520929-42A4-4770-BF27-0521E80DF89E}/engine0"
for _ in $(seq 200); do
  [ -S "$socket" ] && break
  kill -0 "$engine_pid" 2>/dev/null || { echo "demo: quarn-engine did not start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$socket" ] || { echo "demo: quarn-engine did not start" >&2; exit 1; }
echo "demo: quarn-engine running (pid $engine_pid)"
echo "demo: settings $settings"
echo "demo: layout $demo/default.lay"

cd "$demo"
status=0
if [ "$offscreen" = 1 ]; then
  echo "demo: no display; running the session offscreen"
  rm -f demo.png
  QT_QPA_PLATFORM=offscreen QUARN_DEMO_SCRIPT="$examples/demo-offscreen.script" \
    "$bin/panelbench" 2> >(grep -v 'does not support propagateSizeHints' >&2) || status=$?
  if [ "$status" = 0 ] && [ -s demo.png ]; then
    echo "demo: picture of the window: $demo/demo.png"
  else
    echo "demo: the offscreen session failed (status $status)" >&2
    [ "$status" != 0 ] || status=1
  fi
else
  echo "demo: Start Engine, then click the blinking Reset button to release the machine"
  echo "demo: drag in the jog pad (hold the left button) to move X and Y"
  QUARN_DEMO_SCRIPT="$examples/demo-display.script" "$bin/panelbench" || status=$?
fi
exit "$status"
