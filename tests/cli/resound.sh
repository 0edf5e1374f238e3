#!/usr/bin/env bash
# Re-sounding tracks of a written song through `svtool edit --resound`: a part's own notes on a
# named sound, and a new part on the song's chords over one section.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"

check "write a sketch" 0 "$svtool" write --prompt "sketch 90 bpm"
song=$(printf '%s' "$out" | jq -r .folder)
tracks=$(jq '.song.parts | length' "$song/song.json")
part() { jq -c ".song.parts[$1]$2" "$song/song.json"; }
[ "$(part 0 .name)" = '"chords"' ] || { echo "FAIL the first part: $(part 0 .name)"; fail=1; }

check "re-sound the chords" 0 "$svtool" edit "$song" --track 0 --resound "warm electric piano"
expect "a new track on Rhodes" '.message | test("^chords now plays on Rhodes \\([0-9]+ notes\\)$")'
expect "said as a note too" '.note == .message'
expect "its stem" '.tracks[-1].file | test("stems/[0-9][0-9] warm electric piano \\(sound [0-9]+\\)\\.wav$")'
[ "$(part -1 '|[.name, .kind, .sound, .source, .remix]')" = '["warm electric piano",1,7,"brakkensol: Rhodes","the notes of chords, played on this sound"]' ] ||
    { echo "FAIL the new part: $(part -1 '|{name,kind,sound,source,remix}')"; fail=1; }
[ "$(part 0 .notes)" = "$(part -1 .notes)" ] || { echo "FAIL the new part doesn't play the chords' notes"; fail=1; }

# Section 1 only: one note a beat, on the bars' first beats louder.
check "a bass line on the chords" 0 "$svtool" edit "$song" --track -1 --resound "deep sub bass" --sections 1 1
expect "a new part" '.message | test("^a new part on your chords now plays on Vapor Synth \\([0-9]+ notes\\)$")'
first=$(printf '%s' "$out" | jq '.sections[1].firstBar * 4')
beats=$(printf '%s' "$out" | jq '.sections[1].bars * 4')
[ "$(part -1 .name)" = '"deep sub bass"' ] || { echo "FAIL name: $(part -1 .name)"; fail=1; }
part -1 .notes | jq -e --argjson first "$first" --argjson beats "$beats" '
    length <= $beats and length >= $beats - 8
    and all(.[]; .[0] >= $first and .[0] < $first + $beats and .[0] == (.[0] | floor) and .[1] == 0.9
            and .[2] >= 36 and .[2] < 48)
    and all(.[]; (.[3] > 0.9) == ((.[0] % 4) == 0))' >/dev/null || { echo "FAIL the bass line: $(part -1 .notes)"; fail=1; }
[ "$(jq '.song.parts | length' "$song/song.json")" = $((tracks + 2)) ] || { echo "FAIL two tracks added"; fail=1; }

check "a re-sound needs a track" 2 "$svtool" edit "$song" --resound "organ"
check "sections take two numbers" 2 "$svtool" edit "$song" --track 0 --resound "organ" --sections 1
exit $fail
