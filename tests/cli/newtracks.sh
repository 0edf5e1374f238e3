#!/usr/bin/env bash
# Tracks added from the library through `svtool edit`: a drum loop added, sliced into its hits, and an 808.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/lib"
python3 "$(dirname "$0")/drum-loops.py" "$scratch/lib"

check "write a sketch" 0 "$svtool" write --prompt "sketch 90 bpm"
song=$(printf '%s' "$out" | jq -r .folder)
check "listen to the loop" 0 "$svtool" scan "$scratch/lib" --listen
tracks=$(jq '.song.parts | length' "$song/song.json")
part() { jq -c ".song.parts[$1]$2" "$song/song.json"; }

check "add a drum loop" 0 "$svtool" edit "$song" --add-instrument drums
expect "added" ".message == \"added drum loop: Drum Loop 90 BPM\" and (.tracks | length) == $((tracks + 1))"
[ "$(part -1 .kind)" = 6 ] && [ "$(part -1 .name)" = '"drum loop"' ] || { echo "FAIL the new part: $(part -1 '|{name,kind}')"; fail=1; }

check "add it again is refused" 1 "$svtool" edit "$song" --add-instrument drums
expect "no loop left" '.message == "no drum loop loops in your library fit this song'"'"'s key and tempo" and .note == .message'

check "slice the loop" 0 "$svtool" edit "$song" --track "$tracks" --slice
expect "sliced" '.message | test("^drum loop: sliced into [0-9]+ hits: [0-9]+ kicks, ")'
[ "$(part -1 .kind)" = 5 ] || { echo "FAIL sliced into a drum part: $(part -1 .kind)"; fail=1; }
[ "$(part -1 .source)" = '"sliced: Drum Loop 90 BPM"' ] || { echo "FAIL source: $(part -1 .source)"; fail=1; }
slices=$(ls "$song/slices" | wc -l)
[ "$slices" -ge 1 ] && [ "$(part -1 '.kit | length')" = "$slices" ] || { echo "FAIL slices: $slices, kit $(part -1 .kit)"; fail=1; }

before=$(jq -c .song "$song/song.json")
check "slice a track that plays no loop is refused" 1 "$svtool" edit "$song" --track 0 --slice
[ "$(jq -c .song "$song/song.json")" = "$before" ] || { echo "FAIL the song changed"; fail=1; }
[ "$(ls "$song/slices" | wc -l)" = "$slices" ] || { echo "FAIL slices were written"; fail=1; }

check "add an 808" 0 "$svtool" edit "$song" --add-808
# the song's bass is written, not a loop, and its drums play kicks: the sentence names just that
expect "one of the two sentences" '.message == "808 added: it follows your chords and kick" or .message == "808 added: it plays your bass'"'"'s notes on your kick (try muting the bass)"'
expect "its stem" '.tracks[-1].file | test("stems/[0-9][0-9] 808 \\(added [0-9]+\\)\\.wav$")'
[ "$(part -1 '|[.name, .kind, .variant]')" = '["808",4,1]' ] || { echo "FAIL the 808 part: $(part -1 '|{name,kind,variant}')"; fail=1; }

check "a flip needs a kind" 2 "$svtool" edit "$song" --flip tuba 0 1 2
exit $fail
