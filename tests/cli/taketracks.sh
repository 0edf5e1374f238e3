#!/usr/bin/env bash
# Tracks from other takes and track removal, on three takes written here.
source "$(dirname "$0")/common.bash"
app="$scratch/app"

check "remove needs a track" 2 "$svtool" edit "$scratch" --remove
check "from-take needs two numbers" 2 "$svtool" edit "$scratch" --from-take 1
check "from-take takes numbers" 2 "$svtool" edit "$scratch" --from-take 1 x

# Takes are slow under the sanitizers; the song job's tests cover these edits there.
case "$svtool" in *asan*|*tsan*) exit $fail ;; esac

check "three takes" 0 "$svtool" --app-folder "$app" write --seed 9 --takes 3 --prompt "sketch 90 bpm"
first=$(printf '%s' "$out" | jq -r .folder)
second=$(jq -r '.takes[1]' "$first/song.json")
third=$(jq -r '.takes[2]' "$first/song.json")

# Take 2's drums replace take 1's at their position.
drums=$(jq '[.song.parts[] | .kind] | index(5)' "$first/song.json")
drums2=$(jq '[.song.parts[] | .kind] | index(5)' "$second/song.json")
parts=$(jq '.song.parts | length' "$first/song.json")
check "drums from take 2" 0 "$svtool" edit "$first" --from-take 1 "$drums2"
expect "sentence" '(.message | endswith(" is now from another take")) and .songVersion == 2'
jq -e --argjson d "$drums" '.song.parts[$d].remix | startswith("from take 2. ")' "$first/song.json" >/dev/null \
    || { echo "FAIL remix: $(jq -r --argjson d "$drums" '.song.parts[$d].remix' "$first/song.json")"; fail=1; }
[ "$(jq '.song.parts | length' "$first/song.json")" = "$parts" ] || { echo "FAIL the drums weren't replaced"; fail=1; }
stem=$(jq -r --argjson d "$drums" '.stems[$d]' "$first/song.json")
[ "$(dirname "$stem")" = "$first/stems" ] || { echo "FAIL the stem lies in $(dirname "$stem")"; fail=1; }
cmp -s "$stem" "$(jq -r --argjson d "$drums2" '.stems[$d]' "$second/song.json")" || { echo "FAIL the stem isn't take 2's"; fail=1; }

# A part of take 1 brought into take 3.
check "from take 1" 0 "$svtool" edit "$third" --from-take 0 0
jq -e '[.song.parts[].remix | select(startswith("from take 1. "))] | length == 1' "$third/song.json" >/dev/null \
    || { echo "FAIL no part from take 1 in take 3"; fail=1; }

name=$(jq -r '.song.parts[0].name' "$first/song.json")
old=$(jq -r '.stems[0]' "$first/song.json")
mix_before=$(md5sum <"$first/$(basename "$first") - full mix.wav")
check "remove" 0 "$svtool" edit "$first" --track 0 --remove
expect "removed" ".message == \"\\\"$name\\\" removed\" and (.tracks | length) == $((parts - 1))"
[ -f "$old" ] || { echo "FAIL the removed stem left the disk"; fail=1; }
[ "$(md5sum <"$first/$(basename "$first") - full mix.wav")" != "$mix_before" ] || { echo "FAIL the full mix wasn't rewritten"; fail=1; }
exit $fail
