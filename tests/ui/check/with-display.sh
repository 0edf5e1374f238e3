#!/usr/bin/env bash
# Runs a program on a virtual X display of its own: with-display.sh PROGRAM [ARGS...]
# xvfb-run -a picks a free display number, searching from a random one, so parallel runs don't collide. The X pointer is parked in
# the screen's far corner, outside every window, so nothing hovers. SV_LIMIT (seconds) bounds the run:
# past it the program gets SIGTERM, 5 s later SIGKILL, and the exit status is 124 or 137.
set -euo pipefail
program=$1
command -v xvfb-run >/dev/null || { echo "with-display: xvfb-run not found (Debian package xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "with-display: xdotool not found (Debian package xdotool)" >&2; exit 1; }

# JUCE opens the X libraries with dlopen and closes them at exit, after which LeakSanitizer can no longer
# see what they hold and reports it all as leaked. A sanitized build gets them preloaded, so they stay.
preload=
if ldd "$program" | grep -q libasan; then
    preload=$(gcc -print-file-name=libasan.so)
    for lib in libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXrender.so.1; do
        [ -e "/usr/lib/x86_64-linux-gnu/$lib" ] && preload+=":/usr/lib/x86_64-linux-gnu/$lib"
    done
fi
export SV_PRELOAD=$preload SV_LIMIT=${SV_LIMIT:-600}
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1920x1200x24" bash -c '
    xdotool mousemove 1919 1199 || echo "with-display: could not park the pointer" >&2
    exec timeout -k 5 "$SV_LIMIT" env ${SV_PRELOAD:+LD_PRELOAD=$SV_PRELOAD} "$@"' bash "$@"
