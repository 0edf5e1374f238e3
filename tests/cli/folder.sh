#!/usr/bin/env bash
# Song folders through the song job: reopen a saved song, re-render one track.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"
song="$scratch/Song One"
mkdir -p "$song/stems"
python3 - "$song/stems" <<'PY'
import math, struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(8000 * math.sin(n * 0.03 * (i + 1))) for n in range(4800))))
    w.close()
PY
jq --arg d "$song/stems" '{version: 1, song: .song, stems: [range(3) | "\($d)/0\(. + 1) part.wav"], editCounter: 3}' "$example" >"$song/song.json"

check "open" 0 "$svtool" open "$song"
expect "open is done" '.stage == 4 and .songOpen and (.message | endswith("\" is back, as you left it")) and (.tracks | length) == 3'
expect "open names the folder" ".folder == \"$song\""

check "a change edit" 0 "$svtool" edit "$song" --track 1 --op change
expect "edit renders a new version" '(.tracks[1].file | test("stems/02 .* \\(edit 5\\)\\.wav$")) and .songVersion == 2'
[ -f "$song/stems/02 part.wav" ] || { echo "FAIL the old stem was removed"; fail=1; }
jq -e '.stems[1] | test("edit 5")' "$song/song.json" >/dev/null || { echo "FAIL song.json doesn't name the new stem"; fail=1; }
[ -f "$song/plan.json" ] && cmp -s "$song/plan.json" "$SV_APP_FOLDER/latest-song.json" || { echo "FAIL plan files differ or are missing"; fail=1; }

check "an edit the song job leaves alone changes nothing, and fails" 1 "$svtool" edit "$song" --track 1 --op add-instrument
expect "no new version" '.songVersion == 1 and .changed == false'
check "edit with a region" 0 "$svtool" edit "$song" --track 0 --op region --region 0 4
check "edit outside the song, by code" 1 "$svtool" edit "$song" --track 9 --op 25
expect "nothing happens" '.songVersion == 1'

mkdir -p "$scratch/broken"
echo '{ "song": ' >"$scratch/broken/song.json"
check "broken folder" 1 "$svtool" open "$scratch/broken"
check "missing folder" 1 "$svtool" open "$scratch/nowhere"
check "edit needs an op" 2 "$svtool" edit "$song" --track 1
check "an unknown edit name" 2 "$svtool" edit "$song" --track 1 --op pitch-sideways
grep -q "unknown edit for --op: pitch-sideways" <<<"$err" || { echo "FAIL the unknown name isn't named: $err"; fail=1; }
check "undo is not an edit, by name" 2 "$svtool" edit "$song" --track 1 --op undo
check "undo is not an edit, by code" 2 "$svtool" edit "$song" --track 1 --op 21
exit $fail
