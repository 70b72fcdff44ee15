#!/bin/sh
# Runs a command on a private Xvfb display drawn by Mesa's software renderer, so what the
# window draws is the same on every machine. Exits 77 (CTest's "skipped") when Xvfb is missing.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "skipped: Xvfb is not installed (scripts/install-deps.sh installs xvfb)"
    exit 77
fi
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$dir/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start:"
        cat "$dir/xvfb.log"
        exit 1
    fi
    sleep 0.05
done
unset WAYLAND_DISPLAY
# Under the leak checker, Mesa's software driver stays loaded to the end, so its allocations
# are known as its own (tests/sanitizers/lsan.supp) rather than as an unknown module's.
if [ -n "${CARCITY_KEEP_GL_DRIVER_LOADED:-}" ]; then
    for driver in /usr/lib/*/dri/swrast_dri.so; do
        [ -e "$driver" ] && export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$driver"
    done
fi
DISPLAY=":$(head -n 1 "$dir/display")" LIBGL_ALWAYS_SOFTWARE=1 "$@"
