#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
app="$scratch/app"
lib="$scratch/Samples"
mkdir -p "$lib/Trap Pack/Kicks" "$lib/Trap Pack/Loops" "$lib/misc"
for f in "Trap Pack/Kicks/Kick 1.wav" "Trap Pack/Kicks/808 Long.wav" "Trap Pack/Loops/Keys Loop 140bpm Fm.wav" \
         "Trap Pack/Loops/Drum Loop 70.wav" "misc/thing.wav" "misc/Riser.aiff" "misc/readme.txt"; do
    echo "not audio" > "$lib/$f"
done

check "scan needs a folder" 2 "$svtool" --app-folder "$app" scan
check "scan of a missing folder" 1 "$svtool" --app-folder "$app" scan "$scratch/nowhere"
check "scan" 0 "$svtool" --app-folder "$app" scan "$lib"
expect "scan counts" '.files == 6 and .indexed == 5 and .queued == 3'
expect "scan rows" '[.rows[] | select(.path | endswith("Kick 1.wav"))][0] | .kindName == "kick" and .pack == "Trap Pack" and .indexed and (.queued | not) and .styles == 4'
expect "queued unnamed file" '[.rows[] | select(.path | endswith("thing.wav"))][0] | (.indexed | not) and .queued'
[ -f "$app/library-v6.json" ] || { echo "FAIL no index written"; fail=1; }
jq -e 'length == 5 and all(.[]; length == 8)' "$app/library-v6.json" >/dev/null || { echo "FAIL index rows"; fail=1; }

check "loops by name" 0 "$svtool" --app-folder "$app" loops keys 140
expect "keys loop at 140" 'length == 1 and .[0].key == 5 and .[0].minor'
check "loops at double speed" 0 "$svtool" --app-folder "$app" loops drums 140
expect "drum loop at 70 fits 140" 'length == 1'
check "loops by number" 0 "$svtool" --app-folder "$app" loops 3 70
expect "keys loop at half speed" 'length == 1'
check "fx by name" 0 "$svtool" --app-folder "$app" fx riser
expect "one riser" 'length == 1'
check "fx by number" 0 "$svtool" --app-folder "$app" fx 6
expect "one 808" 'length == 1 and .[0].kindName == "bass808"'
check "unknown kind" 2 "$svtool" --app-folder "$app" fx kickz
check "bad tempo" 2 "$svtool" --app-folder "$app" loops keys fast

check "listening drops what is not audio" 0 "$svtool" --app-folder "$app" scan "$lib" --listen
expect "after listening" '.indexed == 3 and .heard == 3'

check "hear" 0 "$svtool" --app-folder "$app" hear "$lib/misc/thing.wav" "$lib"
expect "hear refuses text" '.result == false and .call == "checkLabel"'
check "hear --full" 0 "$svtool" --app-folder "$app" hear "$lib/Trap Pack/Kicks/Kick 1.wav" "$lib" --full
expect "hear full" '.call == "hear" and .entry.kindName == "kick"'
check "hear missing" 1 "$svtool" --app-folder "$app" hear "$lib/none.wav"

check "classify" 0 "$svtool" library classify "$lib/Trap Pack/Loops/Keys Loop 140bpm Fm.wav" --root "$lib"
expect "classify" '.[0].bpm == 140 and .[0].loopKindName == "keys" and .[0].pack == "Trap Pack"'

echo '{"not": "rows"}' > "$app/library-v6.json"
check "malformed index" 0 "$svtool" --app-folder "$app" loops keys 140
expect "nothing loads" 'length == 0'
check "no index" 1 "$svtool" --app-folder "$scratch/empty-app" fx kick

if have_test_library; then
    check "real library" 0 "$svtool" --app-folder "$app" scan "$test_library"
    expect "real drums" '.kinds.kick > 0 and .kinds.snare > 0 and .kinds.hat > 0'
fi
exit $fail
