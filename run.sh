#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts Tarnwick.
# Extra arguments go to the program, e.g. ./run.sh /I/path/to/schedule
source "$(dirname "$0")/scripts/common.sh"
install_missing
build Release

app="$BUILD_DIR/bin/tarnwick"
if [ ! -x "$app" ]; then
  echo "Built the schedule core and its tests; the calendar window is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "There is no display to show the calendar on (DISPLAY is not set)."
  echo "Run it in a virtual display instead:  xvfb-run ./run.sh"
  exit 1
fi
exec "$app" "$@"
