#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
app="$scratch/app"
lib="$scratch/Samples"

mkwav "$lib/Loops/Keys Loop 70bpm Am.wav" 109714   # four bars at 70
mkwav "$lib/Loops/Odd Loop 70bpm.wav" 82286        # three bars: no whole layer
printf 'not a wave' > "$lib/Loops/Broken Loop 70bpm.wav"
mkwav "$lib/FX/Riser Up 1.wav" 8000
mkwav "$lib/FX/Impact Boom 1.wav" 8000
mkwav "$lib/Kit/Kick 1.wav" 800

cat > "$scratch/song.json" <<'JSON'
{"bpm": 140, "parts": [], "sections": [["intro", 0, 4, 0.3], ["verse", 4, 8, 0.5], ["chorus", 12, 8, 0.8],
 ["verse 2", 20, 8, 0.5], ["chorus 2", 28, 8, 0.8], ["outro", 36, 4, 0.3]]}
JSON

check "layer" 0 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Keys Loop 70bpm Am.wav" --bpm 70 --label keys
expect "four bars at 70 make eight at 140" '.added and .loopBars == 8 and (.barSrc | length) == 40'
expect "restarts each section" '.barSrc[4:12] == [0,1,2,3,4,5,6,7] and .barSrc[12] == 0 and .barSrc[0:4] == [0,1,2,3]'
expect "drop-outs before choruses" '.gap == [11, 27] and .mixDb == 5.5 and .source == "folder: Keys Loop 70bpm Am"'
check "second layer" 0 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Keys Loop 70bpm Am.wav" --bpm 70 --role second
expect "swells into the first chorus" '.swell == [11] and .barSrc[4] == -1 and .barSrc[20] == 0'
check "three bars" 0 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Odd Loop 70bpm.wav" --bpm 70
expect "no layer" '.added == false and .loopBars == 0'
check "unreadable loop" 0 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Broken Loop 70bpm.wav" --bpm 70
expect "no layer" '.added == false'
check "missing loop" 1 "$svtool" layer "$scratch/song.json" --loop "$lib/none.wav" --bpm 70
check "bad role" 2 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Keys Loop 70bpm Am.wav" --bpm 70 --role lead
check "bad tempo" 2 "$svtool" layer "$scratch/song.json" --loop "$lib/Loops/Keys Loop 70bpm Am.wav" --bpm 0

check "transitions need an index" 1 "$svtool" --app-folder "$app" transitions "$scratch/song.json"
check "scan" 0 "$svtool" --app-folder "$app" scan "$lib"
check "transitions" 0 "$svtool" --app-folder "$app" transitions "$scratch/song.json" --seed 4
first=$out
expect "each chorus" '[.hits[] | select(.lands) | .beat] == [48, 112] and ([.hits[] | select(.lands | not) | .beat] == [48, 112])'
expect "texts" '.source == "library: 4 transition fx" and (.remix | startswith("placed by Brakkensol: risers landing on each chorus, impacts / crashes"))'
check "same seed" 0 "$svtool" --app-folder "$app" transitions "$scratch/song.json" --seed 4
[ "$out" == "$first" ] || { echo "FAIL same seed placed other transitions"; fail=1; }
check "bad seed" 2 "$svtool" --app-folder "$app" transitions "$scratch/song.json" --seed -1
rm -r "$lib/FX"
check "rescan" 0 "$svtool" --app-folder "$app" scan "$lib"
check "no effects" 0 "$svtool" --app-folder "$app" transitions "$scratch/song.json"
expect "no hits" '.hits == [] and .source == "" and .remix == "placed by Brakkensol: . swap for a different set"'
exit $fail
