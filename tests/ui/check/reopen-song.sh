#!/usr/bin/env bash
# A song written on the command line opens in the application: svtool writes two short songs into a
# throw-away app folder, then the standalone application started on that folder (SV_APP_FOLDER) reopens
# the newer one by itself about 2 s after its start. A click on the studio page lands on the studio's
# lanes, which show only while a song is open, and the processor's hand-over leaves "last-song.txt"
# naming the newer song (it rewrites the file with whatever song it opened).
#   reopen-song.sh SVTOOL PROGRAM OUT_DIR
# Runs the application on a virtual display (tests/ui/check/with-display.sh) with a throw-away HOME;
# its stderr and the studio's snapshot stay in OUT_DIR.
set -uo pipefail
svtool=${1:?usage: reopen-song.sh SVTOOL PROGRAM OUT_DIR}
program=${2:?}
out=${3:?}
rm -rf "$out"
mkdir -p "$out/capture"
out=$(realpath "$out")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
app=$home/app
mkdir -p "$app"
echo '{"tourDone": true}' >"$app/settings.json"
fail() {
    echo "reopen-song: $*"
    grep -av 'X returned BadAtom' "$out/stderr.log" 2>/dev/null | tail -20
    echo "reopen-song: FAILED (stderr and snapshots in $out)"
    exit 1
}

export HOME=$home XDG_CONFIG_HOME=$home/.config SV_APP_FOLDER=$app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
export https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy= NO_PROXY=
for seed in 1 2; do
    "$svtool" --app-folder "$app" write --no-samples --seed $seed --prompt "sketch 100 bpm" >"$out/write-$seed.json" 2>/dev/null \
        || fail "svtool write failed: $(cat "$out/write-$seed.json")"
done
folder=$(jq -r .folder "$out/write-2.json")
[ "$(cat "$app/last-song.txt")" = "$folder" ] || fail "svtool left last-song.txt naming $(cat "$app/last-song.txt"), not $folder"

# the studio tab, then a click in the middle of the studio's lanes
cat >"$out/reopen.demo" <<'EOF'
wait 4000
move 422 35 300
click
wait 500
move 400 300 300
click
wait 300
snap studio
end
EOF
SV_DEMO_SCRIPT=$out/reopen.demo SV_DEMO_DEBUG=1 SV_SNAP_WIDTH=1120 SV_CAPTURE_WIDTH=640 SV_CAPTURE_DIR=$out/capture SV_LIMIT=90 \
    "$(dirname "$0")/with-display.sh" "$program" >"$out/stdout.log" 2>"$out/stderr.log"
status=$?
[ $status -eq 0 ] || fail "the application ended with status $status"
grep -aqE 'ERROR: AddressSanitizer|runtime error:|\*\*\* Leaked objects detected' "$out/stderr.log" && fail "a sanitizer report on stderr"
grep -aq '^demo: click 400,300 on StudioView' "$out/stderr.log" \
    || fail "no song open: the studio click landed on $(grep -a '^demo: click 400,300' "$out/stderr.log" | sed 's/.* on //')"
[ "$(cat "$app/last-song.txt")" = "$folder" ] || fail "the application opened $(cat "$app/last-song.txt"), not $folder"
echo "reopen-song: passed (the standalone reopened \"$(basename "$folder")\" from the command line's app folder)"
