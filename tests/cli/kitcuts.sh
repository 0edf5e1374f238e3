#!/usr/bin/env bash
# Drum loops cut into their hits: cut once, found again by the next run; one-shots refused.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/lib"
python3 "$(dirname "$0")/drum-loops.py" "$scratch/lib" --kick-shot

check "cut a loop" 0 "$svtool" kit cut "$scratch/lib/Drum Loop 90 BPM.wav"
expect "cuts and a rhythm" '.loops[0].ok and .loops[0].beats == 8 and (.loops[0].cuts | has("36")) and (.loops[0].notes | length) == 16'
kick=$(printf '%s' "$out" | jq -r '.loops[0].cuts["36"]')
[ -f "$kick" ] && [[ "$kick" == "$SV_APP_FOLDER/kit cuts/"* ]] || { echo "FAIL no kick cut in the kit cuts folder: $kick"; fail=1; }
before=$(stat -c %y "$kick")
sleep 1
check "the next run" 0 "$svtool" kit cut "$scratch/lib/Drum Loop 90 BPM.wav"
[ "$(printf '%s' "$out" | jq -r '.loops[0].cuts["36"]')" == "$kick" ] || { echo "FAIL the next run names other cuts"; fail=1; }
[ "$(stat -c %y "$kick")" == "$before" ] || { echo "FAIL the next run cut again"; fail=1; }

check "a one-shot and a missing file" 0 "$svtool" kit cut "$scratch/lib/kick shot.wav" "$scratch/lib/none.wav"
expect "neither is a loop" '[.loops[].ok] == [false, false] and ([.loops[].cuts | length] | add) == 0'
check "nothing to cut" 2 "$svtool" kit cut
exit $fail
