#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
app="$scratch/app"
lib="$scratch/Samples"

mkwav "$lib/Kit/Kick 1.wav" 800
mkwav "$lib/Kit/Snare 1.wav" 800
mkwav "$lib/Kit/Hat 1.wav" 800
mkwav "$lib/Loops/Keys Loop 90bpm Am.wav" 21333   # one bar at 90
mkwav "$lib/Loops/Drum Loop 90bpm.wav" 42667     # two bars
mkwav "$lib/Loops/Bass Loop 90bpm Am.wav" 30000  # fits no bar count

check "pick needs an index" 1 "$svtool" --app-folder "$app" pick --bpm 90 --key 9 --style 0 --seed 1
check "scan" 0 "$svtool" --app-folder "$app" scan "$lib"
check "pick" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key A --minor --style dusty --seed 1
first=$out
expect "kit" '.drumPack == "Kit" and .drumPacks == ["Kit"] and (.drumSamples["36"] | endswith("Kick 1.wav")) and (.drumSamples | length) == 8'
expect "anchor" '(.anchor | endswith("Keys Loop 90bpm Am.wav")) and .anchorBars == 1 and .bpm == 90'
expect "choices" '[.choices[].kindName] == ["keys", "drums"] and .choices[1].options[0].bars == 2'
check "same seed" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key 9 --minor --style 0 --seed 1
[ "$out" == "$first" ] || { echo "FAIL same seed gave other picks"; fail=1; }
check "key names in any case" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key a --minor --style 0 --seed 1
[ "$out" == "$first" ] || { echo "FAIL --key a picked other than --key A"; fail=1; }
check "flat key" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key Bb --style 0 --seed 1
check "preferred pack missing" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key 9 --minor --style 0 --seed 1 --pack "Elsewhere"
expect "falls back" '.drumPack == "Elsewhere" and (.drumSamples["36"] | endswith("Kick 1.wav"))'
check "other key" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key 2 --style 0 --seed 1 --genre lofi --genre ""
expect "no tonal loops in D major" '.anchor == null and .choices == [] and .bpm == 0'
check "bad key" 2 "$svtool" --app-folder "$app" pick --bpm 90 --key H --style 0 --seed 1
check "bad seed" 2 "$svtool" --app-folder "$app" pick --bpm 90 --key 0 --style 0 --seed -4
check "bad style" 2 "$svtool" --app-folder "$app" pick --bpm 90 --key 0 --style polka --seed 1
check "bad tempo" 2 "$svtool" --app-folder "$app" pick --bpm 0 --key 0 --style 0 --seed 1
echo '[]' > "$app/library-v6.json"
check "empty library" 0 "$svtool" --app-folder "$app" pick --bpm 90 --key 0 --style 0 --seed 1
expect "empty picks" '.drumPacks == [] and .drumPack == "" and .drumSamples == {} and .anchor == null and .choices == []'
exit $fail
