#!/usr/bin/env bash
# Rearranging, tempo and key changes through svtool edit, on a song composed and rendered here.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/Songs"
song="$scratch/Songs/Night Walk"

"$svtool" compose --seed 5 --sketch --out "$scratch/song.json" >/dev/null || { echo "FAIL compose"; exit 1; }
# eight bars are enough, and keep the three renders below short
jq '.title = "Night Walk" | .key = 0 | .minor = false | .bpm = 120 | .sections |= map(select(.[1] < 8))
    | .sections[-1][2] = (8 - .sections[-1][1])' "$scratch/song.json" >"$scratch/titled.json"
"$svtool" render --song "$scratch/titled.json" --out "$song" >"$scratch/render.json" || { echo "FAIL render"; exit 1; }
jq --slurpfile s "$scratch/titled.json" '{version: 1, song: $s[0], stems, mix, midi, plan, editCounter: (.stems | length)}' \
    "$scratch/render.json" >"$song/song.json"

check "open" 0 "$svtool" open "$song"
expect "the status names tempo, key and sections" '.bpm == 120 and .key == 0 and .minor == false and (.sections | length) > 1
    and (.sections[0] | has("name") and has("firstBar") and has("bars") and has("energy"))'

check "key" 0 "$svtool" edit "$song" --key 2
expect "in D major" '.key == 2 and .minor == false and .message == "\"Night Walk\" is now in D major" and .songVersion == 2'
printf '%s' "$out" | jq -e '[.tracks[].file | test("\\(D [0-9]+\\)\\.wav$")] | any' >/dev/null || { echo "FAIL no track moved to D: $out"; fail=1; }
grep -q 'moving "' <<<"$err" || { echo "FAIL the progress lines: $err"; fail=1; }
check "relative minor" 0 "$svtool" edit "$song" --key 11 --minor
expect "in B minor" '.key == 11 and .minor == true and .message == "\"Night Walk\" is now in B minor"'

check "tempo" 0 "$svtool" edit "$song" --bpm 127.5
expect "at 127.5" '.bpm == 127.5 and .stage == 4 and .message == "\"Night Walk\" is now at 127.5 bpm (was 120), same key: drag the tracks again for the new tempo"'
ls -d "$song/tempo 127.5 "[0-9]* >/dev/null 2>&1 || { echo "FAIL the tempo folder: $(ls "$song")"; fail=1; }
grep -q 'your DAW is at 127.5 bpm: recording "Night Walk" at that tempo...$' <<<"$err" || { echo "FAIL the progress lines: $err"; fail=1; }
check "same tempo is refused" 1 "$svtool" edit "$song" --bpm 127.52
expect "nothing" '.bpm == 127.5 and .songVersion == 1'

echo '[[0, 2, "intro"], [1, 4, "verse"], [1, 3, "verse"], [-4, 0, "outro"]]' >"$scratch/order.json"
check "arrange" 0 "$svtool" edit "$song" --arrange "$scratch/order.json"
expect "the new shape" '.message == "\"Night Walk\" rebuilt: 10 bars, 4 sections" and ([.sections[].name] == ["intro", "verse 1", "verse 2", "outro"])
    and ([.sections[].firstBar] == [0, 2, 6, 9])'
ls -d "$song/arrangement "[0-9]* >/dev/null 2>&1 || { echo "FAIL the arrangement folder: $(ls "$song")"; fail=1; }
jq -e '.song.sections | length == 4' "$song/song.json" >/dev/null || { echo "FAIL the new shape isn't saved"; fail=1; }
jq -e '.mix | startswith("arrangement ")' "$song/song.json" >/dev/null || { echo "FAIL the saved mix: $(jq .mix "$song/song.json")"; fail=1; }

check "key out of range" 2 "$svtool" edit "$song" --key 12
check "tempo not a number" 2 "$svtool" edit "$song" --bpm fast
echo '[[0, "two", "intro"]]' >"$scratch/bad.json"
check "arrangement not numbers" 1 "$svtool" edit "$song" --arrange "$scratch/bad.json"

# A song folder that can't take a new folder: the render fails, the edit exits 1 with the status.
if [ "$(id -u)" != 0 ]; then
    chmod a-w "$song"
    check "failed render" 1 "$svtool" edit "$song" --arrange "$scratch/order.json"
    chmod u+w "$song"
    expect "stage 5" '.stage == 5 and .message == "couldn'"'"'t record the new arrangement"'
fi
exit $fail
