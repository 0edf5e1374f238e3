#!/usr/bin/env bash
# The window remembers its size: the standalone application is resized by the window system
# (xdotool windowsize), which writes "uiScale", "uiWidth" and "uiHeight" by the scale rule, and a
# restart opens at the stored size.
#   window-size.sh PROGRAM OUT_DIR
# Runs itself on a virtual display (tests/ui/check/with-display.sh), with a throw-away HOME and app
# folder; the programs' stderr stays in OUT_DIR.
set -uo pipefail
program=${1:?usage: window-size.sh PROGRAM OUT_DIR}
out=${2:?}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${SV_WINDOW_SIZE_INNER:-}" ]; then
    mkdir -p "$out"
    out=$(realpath "$out")
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/app"
    echo '{"tourDone": true}' >"$home/app/settings.json"
    preload=
    if ldd "$program" | grep -q libasan; then
        preload=$(gcc -print-file-name=libasan.so)
        for lib in libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXrender.so.1; do
            [ -e "/usr/lib/x86_64-linux-gnu/$lib" ] && preload+=":/usr/lib/x86_64-linux-gnu/$lib"
        done
    fi
    SV_WINDOW_SIZE_INNER=1 SV_INNER_PRELOAD=$preload HOME=$home XDG_CONFIG_HOME=$home/.config SV_APP_FOLDER=$home/app \
        SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9 SV_LIMIT=120 \
        https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy= NO_PROXY= \
        "$here/with-display.sh" "$here/window-size.sh" "$(realpath "$program")" "$out"
    exit $?
fi

# On the virtual display from here on.
settings=$SV_APP_FOLDER/settings.json
fail() {
    echo "window-size: $*"
    tail -20 "$out"/run*.log 2>/dev/null
    exit 1
}

# Starts the program with a demo script that waits then ends; prints the window id once it shows.
start() {
    local script=$out/$1.demo
    printf 'wait %b\nend\n' "$2" >"$script"
    SV_DEMO_SCRIPT=$script env ${SV_INNER_PRELOAD:+LD_PRELOAD=$SV_INNER_PRELOAD} "$program" >"$out/$1.out.log" 2>"$out/$1.log" &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name Brakkensol | head -1)
    [ -n "$window" ] || fail "no window for $1"
}

geometry() {
    xdotool getwindowgeometry "$1" | awk '/Geometry:/ { print $2 }'
}

# The first run stays until the window has written a resize ("wait sized"), however slow a loaded
# machine makes it, and ends soon after.
start run1 'sized 60000\nwait 300'
sleep 1
grep -q uiWidth "$settings" && fail "settings written before any resize: $(cat "$settings")"
# A busy program can leave the resize unread in its X queue until another event reaches it: the pointer
# passing over the title bar brings one. A size the program sets itself while it starts can undo an early
# resize, so the resize is asked again until the size is written.
read -r corner_x corner_y < <(xdotool getdisplaygeometry)
for _ in $(seq 200); do
    xdotool windowsize "$window" 1500 1000
    grep -q uiWidth "$settings" && break
    sleep 0.25
    xdotool mousemove --window "$window" 40 8 mousemove $((corner_x - 1)) $((corner_y - 1))
done
resized=$(geometry "$window")
wait "$pid" || fail "the first run ended with status $?"

read -r scale width height < <(python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); print(s["uiScale"], s["uiWidth"], s["uiHeight"])' "$settings") \
    || fail "the resize wrote no size: $(cat "$settings")"
python3 - "$scale" "$width" "$height" <<'PY' || fail "scale $scale doesn't follow $width x $height"
import sys
s, w, h = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
want = min(max(min(w / 1120, h / 760), 0.6), 2.0)
assert w > 1120 and h > 760 and abs(s - want) < 1e-4, (s, want)
PY

start run2 2000
opened=$(geometry "$window")
wait "$pid" || fail "the second run ended with status $?"
[ "$opened" = "$resized" ] || fail "the restart opened at $opened, not at the stored $resized"
grep -aqE 'ERROR: AddressSanitizer|runtime error:|\*\*\* Leaked objects detected' "$out"/run*.log && fail "a sanitizer report on stderr"
echo "window-size: passed (${width} x ${height} at scale ${scale}; reopened at ${opened})"
