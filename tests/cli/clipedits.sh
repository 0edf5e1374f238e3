#!/usr/bin/env bash
# Clip edits, duplicates, MIDI tracks and renaming, on a song composed and rendered here.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/Songs"
song="$scratch/Songs/Night Walk"

"$svtool" compose --seed 3 --sketch --out "$scratch/song.json" >/dev/null || { echo "FAIL compose"; exit 1; }
jq '.title = "Night Walk"' "$scratch/song.json" >"$scratch/titled.json"
"$svtool" render --song "$scratch/titled.json" --out "$song" >"$scratch/render.json" || { echo "FAIL render"; exit 1; }
jq --slurpfile s "$scratch/titled.json" '{version: 1, song: $s[0], stems, mix, midi, plan, editCounter: (.stems | length)}' \
    "$scratch/render.json" >"$song/song.json"
parts=$(jq '.song.parts | length' "$song/song.json")

part() { jq -c -r ".song.parts[$1]$2" "$song/song.json"; }

check "silence" 0 "$svtool" edit "$song" --track 1 --silence 1024 2048
expect "a new version of the track" '.songVersion == 2 and (.tracks[1].file | test("stems/02 .* \\(edit [0-9]+\\)\\.wav$"))'
[ "$(part 1 .silentTicks)" = "[1024,2048]" ] || { echo "FAIL silence not saved: $(part 1 .silentTicks)"; fail=1; }
check "bring back" 0 "$svtool" edit "$song" --track 1 --silence 1024 2048 --restore
[ "$(part 1 .silentTicks)" = "[]" ] || { echo "FAIL span not brought back: $(part 1 .silentTicks)"; fail=1; }

check "copy bars" 0 "$svtool" edit "$song" --track 2 --copy-bars 4 2 8 4
[ "$(part 2 .barFrom)" = "[8,4,9,5,10,4,11,5]" ] || { echo "FAIL bar copy: $(part 2 .barFrom)"; fail=1; }

check "move" 0 "$svtool" edit "$song" --track 0 --move 0 1024 4096
[ "$(part 0 .silentTicks)" = "[0,1024]" ] && [ "$(part 0 '.moved | length')" = 1 ] || { echo "FAIL move"; fail=1; }
check "copy" 0 "$svtool" edit "$song" --track 3 --move 0 1024 4096 --copy
[ "$(part 3 .silentTicks)" = "[]" ] && [ "$(part 3 '.moved | length')" = 1 ] || { echo "FAIL copy"; fail=1; }

check "duplicate" 0 "$svtool" edit "$song" --track 1 --duplicate
expect "one more track" "(.tracks | length) == $((parts + 1)) and (.tracks[$parts].file | test(\" copy \\\\(copy [0-9]+\\\\)\\\\.wav$\"))"
check "midi track" 0 "$svtool" edit "$song" --midi-track 20
expect "a MIDI track" "(.tracks | length) == $((parts + 2)) and (.tracks[$((parts + 1))].file | test(\"MIDI 1 \\\\(midi [0-9]+\\\\)\\\\.wav$\"))"
[ "$(part $((parts + 1)) .source)" = "brakkensol: Cello" ] || { echo "FAIL midi sound: $(part $((parts + 1)) .source)"; fail=1; }
check "midi track from words" 0 "$svtool" edit "$song" --midi-track -1 --text "glassy bell"
[ "$(part $((parts + 2)) .source)" = 'brakkensol: Glass (nothing in your library fit "glassy bell")' ] || { echo "FAIL words"; fail=1; }

check "rename" 0 "$svtool" rename "$song" " Night/Walk: Two "
moved="$scratch/Songs/Night-Walk- Two"
expect "renamed" ".message == \"renamed to \\\"Night-Walk- Two\\\"\" and .title == \"Night-Walk- Two\" and .folder == \"$moved\""
[ -d "$song" ] && { echo "FAIL the old folder is still there"; fail=1; }
[ -f "$moved/Night-Walk- Two - full mix.wav" ] || { echo "FAIL the full mix kept its old name"; fail=1; }
jq -e --arg old "$(echo "$song" | tr '[:upper:]' '[:lower:]')" --arg new "$moved" '.[$old] == $new' "$SV_APP_FOLDER/renamed-songs.json" >/dev/null \
    || { echo "FAIL renamed-songs.json"; fail=1; }
check "the renamed song opens" 0 "$svtool" open "$moved"
check "same title" 0 "$svtool" rename "$moved" "Night-Walk- Two"
expect "nothing happens" '.songVersion == 1 and (.message | endswith("as you left it"))'

check "silence needs two numbers" 2 "$svtool" edit "$moved" --track 1 --silence 1024
check "copy needs a track" 2 "$svtool" edit "$moved" --copy-bars 1 1 2 1
check "numbers only" 2 "$svtool" edit "$moved" --track 1 --move 0 x 10
check "rename needs a name" 2 "$svtool" rename "$moved"
exit $fail
