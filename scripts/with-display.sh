#!/usr/bin/env bash
# Runs a command with an X display: the current one if it answers, else a private Xvfb.
# VANTRELL_OWN_DISPLAY=1 always starts a private one (programs that move the pointer or take the
# focus must not share a display with others running at the same time).
set -euo pipefail
if [ -z "${VANTRELL_OWN_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
# Xvfb picks a free display number itself and writes it to the pipe: no race with others
# starting at the same time.
fifo=$(mktemp -u /tmp/with-display.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r n <"$fifo"
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$@"
