#!/usr/bin/env bash
# Runs one test program in a sandbox of its own: fresh XDG directories, class
# registry and device directory, offscreen Qt. Removed afterwards.
set -u
box=$(mktemp -d "${TMPDIR:-/tmp}/quarn-test.XXXXXX")
mkdir -p "$box/config" "$box/data" "$box/runtime" "$box/devices"
chmod 700 "$box/runtime" "$box/devices"
export XDG_CONFIG_HOME="$box/config"
export XDG_DATA_HOME="$box/data"
export XDG_RUNTIME_DIR="$box/runtime"
export QUARN_AUTOMATION_REGISTRY="$box/data/registry.ini"
export QUARN_DEVICE_DIR="$box/devices"
export QUARN_TEST_BOX="$box"
export QT_QPA_PLATFORM=offscreen
export HOME="$box"
"$@"
rc=$?
rm -rf "$box"
exit $rc
