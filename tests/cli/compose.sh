#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"

check "target" 0 "$svtool" compose target --seed 4
expect "target fields" '.bpm >= 70 and .bpm <= 104 and .key >= 0 and .key < 12 and (.styleName | type == "string")'
check "target with asked tempo, key and style" 0 "$svtool" compose target --seed 4 --bpm 133 --key F# --minor --style "boom bap"
expect "asked values" '.bpm == 133 and .key == 6 and .minor == true and .style == 1'
check "explicit house" 0 "$svtool" compose target --seed 4 --style house
expect "house clamps the tempo" '.bpm >= 116 and .bpm <= 128 and .styleName == "house"'

check "song" 0 "$svtool" compose song --seed 9
expect "nine sections from bar 0" '(.sections | length) == 9 and .sections[0][1] == 0 and .sections[0][0] == "intro"'
expect "parts with notes" '(.parts | length) >= 4 and all(.parts[]; .noteCount > 0)'
first=$out
check "same seed same song" 0 "$svtool" compose --seed 9
[ "$out" == "$first" ] || { echo "FAIL same seed gave a different song"; fail=1; }
check "sketch" 0 "$svtool" compose song --seed 9 --sketch
expect "sketch of four sections" '(.sections | length) == 4 and .bars == 25'

printf '{"temperature": 30, "rain": 0, "wind": 60, "clouds": 0, "daylight": true}' >"$scratch/hot.json"
check "weather file" 0 "$svtool" compose target --seed 2 --weather "$scratch/hot.json"
expect "windy tempo" '.bpm >= 94 and .bpm <= 104'
printf '{"valid": true, "bpm": 140, "key": 5, "minor": true, "busy": 0.7, "sections": []}' >"$scratch/ref.json"
check "profile file" 0 "$svtool" compose target --seed 2 --profile "$scratch/ref.json"
expect "reference tempo and key" '.bpm >= 137 and .bpm <= 143 and .key == 5 and .minor == true and .styleName == "trap"'
check "song file with notes" 0 "$svtool" compose song --seed 3 --out "$scratch/song.json"
jq -e '.parts[0].notes[0] | length == 4' "$scratch/song.json" >/dev/null || { echo "FAIL --out wrote no notes"; fail=1; }

check "bad style" 2 "$svtool" compose target --style polka
check "bad key" 2 "$svtool" compose target --key H
check "bad seed" 2 "$svtool" compose target --seed -3
check "missing weather file" 1 "$svtool" compose target --weather "$scratch/none.json"
printf 'not json' >"$scratch/bad.json"
check "broken profile" 1 "$svtool" compose song --profile "$scratch/bad.json"

check "prompt" 0 "$svtool" compose prompt "describe it: dark trap 140 in f minor with piano + flute"
expect "prompt summary" '.summary == "trap  -  140 bpm  -  F minor  -  keys, woodwind  -  dark" and .genre.name == "trap" and .instruments == [3, 13]'
check "empty prompt" 0 "$svtool" prompt ""
expect "nothing asked" '.any == false and .key == -1 and .bpm == 0 and .summary == ""'

printf '{"key": 9, "minor": true, "bpm": 100, "sections": [["verse 1", 0, 8, 0.5], ["chorus 1", 8, 8, 0.9]]}' >"$scratch/song-head.json"
printf '[{"valid": true, "root": 9, "minor": true, "start": 0, "length": 32}, {"valid": true, "root": 5, "start": 32, "length": 32}]' >"$scratch/chords.json"
check "hook" 0 "$svtool" compose hook --song "$scratch/song-head.json" --chords "$scratch/chords.json" --seed 4
expect "hook in the chorus" '.where == "choruses" and (.notes | length) > 0 and all(.notes[]; .[0] >= 32 and .[0] < 64)'
printf '[[0, 0.3, 69], [0.3, 0.3, 0], [0.6, 0.3, 72.2]]' >"$scratch/slices.json"
check "chop hook" 0 "$svtool" compose hook --song "$scratch/song-head.json" --chops --slices "$scratch/slices.json" --seed 4
expect "chops name pitched slices" 'all(.notes[]; length == 5 and (.[4] == 0 or .[4] == 2))'
check "chops need slices" 2 "$svtool" compose hook --song "$scratch/song-head.json" --chops
check "lyrics" 0 "$svtool" compose lyrics --song "$scratch/song-head.json" --chords "$scratch/chords.json" --section 1 --seed 2 "[hook]\nhold me close\nnever let go"
expect "two lines and a score" '(.lines | length) == 2 and (.score.segments | length) == 2 and .score.segments[0].start == 0'
check "huge section index" 1 "$svtool" compose lyrics --song "$scratch/song-head.json" --section 1e30 "la la"
check "bad sound" 2 "$svtool" compose song --sound 99
check "no such section" 1 "$svtool" compose lyrics --song "$scratch/song-head.json" --section 7 "la la"
printf '{"valid": true}' >"$scratch/bad-chords.json"
check "chords must be a list" 1 "$svtool" compose hook --song "$scratch/song-head.json" --chords "$scratch/bad-chords.json"
exit $fail
