#!/usr/bin/env bash
# Runs a command with an X display.
#
#   run-with-display.sh COMMAND...         the display already there, if it answers; otherwise
#                                          a private Xvfb with a window manager (twm)
#   run-with-display.sh --bare COMMAND...  always a new private Xvfb on which no window manager
#                                          ever runs (windows must cope without one)
#
# Under CI (CI=true) a private display is always started, never an inherited one. A private
# Xvfb takes a display number it picks itself, so parallel runs never share one; it and its
# window manager are stopped afterwards. The command runs only once the window manager
# manages windows; if it cannot start, this says why and fails.
set -euo pipefail

bare=false
if [ "${1:-}" = "--bare" ]; then
    bare=true
    shift
fi

if ! $bare && [ "${CI:-}" != "true" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

fail() {
    echo "run-with-display.sh: $*" >&2
    exit 1
}

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
export DISPLAY=:$(head -n 1 "$work/display")
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

if ! $bare; then
    # twm manages windows once it has framed its own icon manager; without the X core fonts
    # it exits at once ("unable to open fontset").
    twm >"$work/twm.log" 2>&1 &
    wm_pid=$!
    ready=false
    for _ in $(seq 100); do
        kill -0 "$wm_pid" 2>/dev/null || break
        if xwininfo -root -tree 2>/dev/null | grep -q '"TWM Icon Manager"'; then
            ready=true
            break
        fi
        sleep 0.1
    done
    if ! $ready; then
        grep -v 'is lacking' "$work/twm.log" | tail -n 5 >&2 || true
        fail "the window manager (twm) did not start on $DISPLAY; it needs the X core fonts" \
            "(xfonts-base, xfonts-75dpi: scripts/install-dependencies.sh installs them)"
    fi
fi

"$@"
