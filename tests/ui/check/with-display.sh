#!/usr/bin/env bash
# Runs a program on a virtual X display of its own: with-display.sh PROGRAM [ARGS...]
# Xvfb picks a free display number itself (-displayfd) and holds it from then on, so runs side by side
# never share or race for one. The screen is SV_SCREEN (default 1920x1200x24). The X pointer is parked in
# the screen's far corner, outside every window, so nothing hovers. SV_LIMIT (seconds) bounds the run:
# past it the program gets SIGTERM, 5 s later SIGKILL, and the exit status is 124 or 137. The display
# goes with the program.
set -euo pipefail
program=$1
command -v Xvfb >/dev/null || { echo "with-display: Xvfb not found (Debian package xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "with-display: xdotool not found (Debian package xdotool)" >&2; exit 1; }

# JUCE opens the X libraries with dlopen and closes them at exit, after which LeakSanitizer can no longer
# see what they hold and reports it all as leaked. A sanitized build gets them preloaded, so they stay.
preload=
if ldd "$program" 2>/dev/null | grep -q libasan; then
    preload=$(gcc -print-file-name=libasan.so)
    for lib in libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXrender.so.1; do
        [ -e "/usr/lib/x86_64-linux-gnu/$lib" ] && preload+=":/usr/lib/x86_64-linux-gnu/$lib"
    done
fi
screen=${SV_SCREEN:-1920x1200x24}
limit=${SV_LIMIT:-600}

scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 400); do
    [ -s "$scratch/display" ] && break
    kill -0 $server 2>/dev/null || break
    sleep 0.025
done
[ -s "$scratch/display" ] || { echo "with-display: Xvfb did not start: $(tail -3 "$scratch/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -1 "$scratch/display")
max_x=$((${screen%%x*} - 1)) rest=${screen#*x}
max_y=$((${rest%%x*} - 1))
xdotool mousemove "$max_x" "$max_y" || echo "with-display: could not park the pointer" >&2
status=0
timeout -k 5 "$limit" env ${preload:+LD_PRELOAD=$preload} "$@" || status=$?
exit $status
