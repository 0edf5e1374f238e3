#!/usr/bin/env bash
# Section variations on a song composed and rendered here.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/Songs"
song="$scratch/Songs/Low Tide"

"$svtool" compose --seed 5 --sketch --out "$scratch/song.json" >/dev/null || { echo "FAIL compose"; exit 1; }
jq '.title = "Low Tide"' "$scratch/song.json" >"$scratch/titled.json"
"$svtool" render --song "$scratch/titled.json" --out "$song" >"$scratch/render.json" || { echo "FAIL render"; exit 1; }
jq --slurpfile s "$scratch/titled.json" '{version: 1, song: $s[0], stems, mix, midi, plan, editCounter: (.stems | length)}' \
    "$scratch/render.json" >"$song/song.json"

saved() { jq -c -r ".song$1" "$song/song.json"; }
name=$(saved '.sections[0][0]')
energy=$(saved '.sections[0][3]')
mix_before=$(md5sum <"$song/Low Tide - full mix.wav")

check "hit harder" 0 "$svtool" edit "$song" --vary 0 0
expect "the sentence and a new version" ".message == \"$name hits harder\" and .songVersion == 2 and .stage == 4"
expect "new stems" '[.tracks[].file | select(test(" \\(edit [0-9]+\\)\\.wav$"))] | length > 0'
grep -q "$name: recording .* (1 of [0-9]*)\.\.\." <<<"$err" || { echo "FAIL no recording sentence: $err"; fail=1; }
jq -e --argjson e "$energy" '(.song.sections[0][3] - ([1, $e + 0.15] | min) | fabs) < 0.0001' "$song/song.json" >/dev/null \
    || { echo "FAIL energy $(saved '.sections[0][3]') after $energy"; fail=1; }
[ "$(md5sum <"$song/Low Tide - full mix.wav")" != "$mix_before" ] || { echo "FAIL the full mix wasn't rebuilt"; fail=1; }
[ "$(jq -r .mix "$song/song.json")" = "Low Tide - full mix.wav" ] || { echo "FAIL song.json names $(jq -r .mix "$song/song.json")"; fail=1; }

last=$(saved '.sections | length - 1')
last_name=$(saved ".sections[$last][0]")
check "build" 0 "$svtool" edit "$song" --vary "$last" 2
expect "builds" ".message == \"$last_name builds into what comes next\" and .songVersion == 2"
check "breakdown" 0 "$svtool" edit "$song" --vary 0 1
expect "breaks down" ".message == \"$name is a breakdown\""
check "outside the song is refused" 1 "$svtool" edit "$song" --vary 99 0
expect "nothing happens" '.songVersion == 1'

check "vary needs two numbers" 2 "$svtool" edit "$song" --vary 1
check "three kinds only" 2 "$svtool" edit "$song" --vary 1 3
check "numbers only" 2 "$svtool" edit "$song" --vary x 0
exit $fail
