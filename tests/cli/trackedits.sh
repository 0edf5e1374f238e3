#!/usr/bin/env bash
# In-place track edits through `svtool edit`: pitch, swap, notes, grains, write the rest again.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"
song="$scratch/Night Bus"
mkdir -p "$song/stems"
python3 - "$song/stems" <<'PY'
import math, struct, sys, wave
for i in range(4):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(8000 * math.sin(n * 0.03 * (i + 1))) for n in range(4800))))
    w.close()
PY
# Four tracks: the example's drums, 808 and keys loop (left with one candidate), and a cello pad at +12.
jq --arg d "$song/stems" '
  .song.sections = [["verse", 0, 2, 0.6]]
  | .song.parts[2].candidates = [.song.parts[2].samplePath]
  | .song.parts += [(.song.parts[1] | .name = "pad" | .kind = 3 | .sound = 16 | .pitchSemis = 12 | .candidates = [])]
  | {version: 1, song: .song, stems: [range(4) | "\($d)/0\(. + 1) part.wav"], editCounter: 4}' "$example" >"$song/song.json"
part() { jq -c ".song.parts[$1]$2" "$song/song.json"; }

check "pitch up at the top" 0 "$svtool" edit "$song" --track 3 --op pitch-up
expect "still rendered" '.songVersion == 2 and (.tracks[3].file | test("stems/04 pad \\(edit [0-9]+\\)\\.wav$"))'
[ "$(part 3 .pitchSemis)" = 12 ] || { echo "FAIL pitch left +12: $(part 3 .pitchSemis)"; fail=1; }

check "swap the pad" 0 "$svtool" edit "$song" --track 3 --op swap
[ "$(part 3 .sound)" = 0 ] && [ "$(part 3 .source)" = '"brakkensol: Glass"' ] || { echo "FAIL cello swaps to glass: $(part 3 '|{sound,source}')"; fail=1; }

stems=$(ls "$song/stems" | wc -l)
check "swap a loop without alternatives is refused" 1 "$svtool" edit "$song" --track 2 --op swap
expect "says so" '.message == "no other keys loop loop in your library fits this song: add more samples, or try add instrument" and .songVersion == 1'
[ "$(ls "$song/stems" | wc -l)" = "$stems" ] || { echo "FAIL a stem was written for the loop"; fail=1; }

echo '[[2, 1, 64, 0.8], [0, 0.5, 60, 0.9]]' >"$scratch/notes.json"
check "notes" 0 "$svtool" edit "$song" --track 3 --op notes --notes "$scratch/notes.json"
[ "$(part 3 '.notes | map(.[2] // .pitch)')" = '[60,64]' ] || { echo "FAIL notes sorted by start: $(part 3 .notes)"; fail=1; }
[ "$(part 3 .remix)" = '"your own pattern"' ] || { echo "FAIL remix of own notes"; fail=1; }

check "grains" 0 "$svtool" edit "$song" --track 3 --op grains --grains 0.6 80 0.25 0.5 3
jq -e '.song.parts[3] | (.grainAmount - 0.6 | fabs) < 1e-6 and .grainSizeMs == 80 and .grainChaos == 0.25 and .grainPosition == 0.5 and .grainRate == 3' \
    "$song/song.json" >/dev/null || { echo "FAIL grains stored: $(part 3 '| [.grainAmount, .grainSizeMs, .grainChaos, .grainPosition, .grainRate]')"; fail=1; }
check "grains need five numbers" 2 "$svtool" edit "$song" --track 3 --op grains --grains 0.6 80
check "grains take numbers" 2 "$svtool" edit "$song" --track 3 --op grains --grains 0.6 80 a 0.5 3
echo '[[0, 1, 60]]' >"$scratch/bad.json"
check "a note needs four numbers" 1 "$svtool" edit "$song" --track 3 --op notes --notes "$scratch/bad.json"
check "a notes file that isn't there" 1 "$svtool" edit "$song" --track 3 --op notes --notes "$scratch/none.json"
check "region and grains together" 0 "$svtool" edit "$song" --track 3 --op region --grains 0.1 50 0 0 2 --region 1 2
[ "$(part 3 .regionStart)" = 1 ] || { echo "FAIL region read after grains: $(part 3 .regionStart)"; fail=1; }

jq '.song.parts[0].locked = true' "$song/song.json" >"$scratch/s.json" && mv "$scratch/s.json" "$song/song.json"
check "write the rest again" 0 "$svtool" edit "$song" --track -1 --op write-rest-again
expect "two tracks" '.message == "2 tracks written again; your locked ones stayed"'
exit $fail
