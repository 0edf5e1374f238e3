#!/usr/bin/env bash
# The UI check: runs a program with a demo script on a virtual display and checks how it went.
#   ui-check.sh CHECKER PROGRAM SCRIPT OUT_DIR
# SCRIPT is a demo script; SCRIPT without ".demo" + ".expect" beside it holds "limit SECONDS" (the
# script's waits and glides plus 60 s) and the expectations, one a line ("#" comments):
#   size SNAP WIDTH HEIGHT | pixel SNAP X Y RRGGBB [TOLERANCE] | differ SNAP SNAP | setting KEY JSON
# ("setting": the app folder's settings.json holds KEY with that value once the program has quit)
# The run gets a throw-away HOME and app folder ("tourDone" set), SV_VOICE=1, SV_DEMO_DEBUG=1,
# SV_SNAP_WIDTH=1120, SV_CAPTURE_WIDTH=640 and a fresh capture folder in OUT_DIR, where the snapshots
# and stderr stay to be looked at. It fails on a non-zero exit or a signal, a sanitizer report (but for
# leaks only in libraries unloaded by then) or leaked JUCE objects on stderr, a time-out (naming the
# last script line, the stuck step), no "demo: start (window)", any expectation that doesn't hold, and,
# for a script that ends with "end", a capture that capture-check.py finds wrong.
set -uo pipefail
checker=${1:?usage: ui-check.sh CHECKER PROGRAM SCRIPT OUT_DIR}
program=${2:?}
script=$(realpath "${3:?}")
out=${4:?}
expect=${script%.demo}.expect
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$expect" ] || { echo "ui-check: no $expect"; exit 1; }
limit=$(awk '$1 == "limit" { print $2 }' "$expect")
[ -n "$limit" ] || { echo "ui-check: $expect names no limit"; exit 1; }

rm -rf "$out/capture" "$out/stderr.log"
mkdir -p "$out/capture"
out=$(realpath "$out")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/app"
echo '{"tourDone": true}' >"$home/app/settings.json"

# the weather client asks a closed local port and the release check goes through a proxy on one:
# checks never reach the network
HOME=$home XDG_CONFIG_HOME=$home/.config SV_APP_FOLDER=$home/app SV_VOICE=1 SV_DEMO_DEBUG=1 \
    SV_SNAP_WIDTH=1120 SV_CAPTURE_WIDTH=640 SV_CAPTURE_DIR=$out/capture SV_DEMO_SCRIPT=$script \
    SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9 SV_LIMIT=$limit \
    https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy= NO_PROXY= \
    "$here/with-display.sh" "$program" >"$out/stdout.log" 2>"$out/stderr.log"
status=$?

# A leak whose every frame lies in a library already unloaded at exit (a system library the framework
# opened and closed; our code always has names) can't be ours: it is noted, and its exit status too.
foreign_leaks_only=false
named_frames=$(grep -aE '^ +#[0-9]+ 0x[0-9a-f]+ in ' "$out/stderr.log" | grep -avE ' in (__interceptor_|__asan|operator new|malloc|calloc|realloc)' || true)
if grep -aq 'ERROR: LeakSanitizer' "$out/stderr.log" && [ -z "$named_frames" ]; then
    foreign_leaks_only=true
    echo "ui-check: leaks only in libraries unloaded at exit (not ours), see stderr.log"
fi

failures=()
if $foreign_leaks_only && { [ $status -eq 23 ] || [ $status -eq 134 ]; }; then
    :
elif [ $status -eq 124 ] || [ $status -eq 137 ]; then
    stuck=$(grep -a '^demo: line ' "$out/stderr.log" | tail -1)
    failures+=("timed out after ${limit} s; the last step run: ${stuck:-none}")
elif [ $status -ne 0 ]; then
    failures+=("exit status $status")
fi
if grep -aqE 'ERROR: AddressSanitizer|runtime error:|\*\*\* Leaked objects detected' "$out/stderr.log" \
    || { grep -aq 'ERROR: LeakSanitizer' "$out/stderr.log" && ! $foreign_leaks_only; }; then
    failures+=("a sanitizer report or leaked objects on stderr")
fi
grep -aq '^demo: start (window)' "$out/stderr.log" || failures+=('no "demo: start (window)"')

while read -r kind a b c d e; do
    case "$kind" in
        '' | '#'* | limit) continue ;;
        size) args=(size "$out/capture/$a" "$b" "$c") ;;
        pixel) args=(pixel "$out/capture/$a" "$b" "$c" "$d" ${e:+"$e"}) ;;
        differ) args=(differ "$out/capture/$a" "$out/capture/$b") ;;
        setting)
            result=$(python3 - "$home/app/settings.json" "$a" "$b" <<'PY'
import json, sys
path, key, want = sys.argv[1:4]
try:
    have = json.load(open(path)).get(key)
except (OSError, ValueError) as e:
    print(f"setting {key}: {path} unreadable ({e})"); sys.exit(1)
if have != json.loads(want):
    print(f"setting {key} is {json.dumps(have)}, not {want}"); sys.exit(1)
PY
            ) || failures+=("$result")
            continue ;;
        *) failures+=("unknown expectation: $kind"); continue ;;
    esac
    result=$("$checker" "${args[@]}") || failures+=("$result")
done <"$expect"

# A run that ended with "end" leaves its capture described: check the description, the frames and the
# audio it names.
if grep -aqE '^end$' "$script"; then
    capture=$(python3 "$here/capture-check.py" "$out/capture" 640)
    [ $? -eq 0 ] || failures+=("$(grep -v '^frame0 \|^capture-check:' <<<"$capture" | head -3 | tr '\n' ' ')")
    grep '^capture-check:' <<<"$capture" || true
    if read -r _ fw fh < <(grep '^frame0 ' <<<"$capture"); then
        result=$("$checker" size "$out/capture/0.jpg" "$fw" "$fh") || failures+=("$result")
    fi
fi

if [ ${#failures[@]} -gt 0 ]; then
    grep -av 'X returned BadAtom' "$out/stderr.log" | tail -40
    for f in "${failures[@]}"; do echo "ui-check: $f"; done
    echo "ui-check: $(basename "$script") FAILED (snapshots and stderr in $out)"
    exit 1
fi
echo "ui-check: $(basename "$script") passed (snapshots and stderr in $out)"
