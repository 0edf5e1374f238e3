#!/usr/bin/env bash
# Drum and vocal edits through svtool edit on a saved song folder: tuning, drum swap, feel, chops.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"
song="$scratch/Song Two"
mkdir -p "$song/stems" "$SV_APP_FOLDER"
python3 - "$song/stems" "$scratch/take.wav" <<'PY'
import math, struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(8000 * math.sin(n * 0.03 * (i + 1))) for n in range(4800))))
    w.close()
# a sung A3 a little sharp, one second
w = wave.open(sys.argv[2], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
hz = 220 * 2 ** (0.3 / 12)
w.writeframes(b"".join(struct.pack("<h", int(9000 * (math.sin(2 * math.pi * hz * n / 44100) + 0.3 * math.sin(4 * math.pi * hz * n / 44100)))) for n in range(44100)))
w.close()
PY
# the drums play the song's kit rather than one of their own, so the kit's voices can be swapped
jq --arg d "$song/stems" '{version: 1, song: (.song | del(.parts[0].kit)), stems: [range(3) | "\($d)/0\(. + 1) part.wav"], editCounter: 3}' \
    "$example" >"$song/song.json"
# the kit's kick and two more kicks of its pack, known to the library
kit=$(jq -r '.song.drumSamples[] | select(.[0] == 36) | .[1]' "$example")
jq -n --arg k "$kit" '[[$k, "dusty", 0, 0, 0, -1, false, 0], ["/lib/dusty/kick_b.wav", "dusty", 0, 0, 0, -1, false, 0],
    ["/lib/dusty/kick_c.wav", "dusty", 0, 0, 0, -1, false, 0]]' >"$SV_APP_FOLDER/library-v6.json"

check "tune" 0 "$svtool" edit "$song" --track 2 --op tuning --tune "$scratch/take.wav" 2 1 0.35 0.45
expect "tuning is a new version" '.songVersion == 2 and .message == "tuning keys loop..."'
jq -e '.song.parts[2].remix | test("^auto-tuned to D minor, retune 65% fast, humanize 45%: it was off by [0-9]+ cents on average$")' \
    "$song/song.json" >/dev/null || { echo "FAIL the remix text: $(jq '.song.parts[2].remix' "$song/song.json")"; fail=1; }
jq -e '.song.parts[2].samplePath | test("vocals/take \\(tuned [0-9]+\\)\\.wav$")' "$song/song.json" >/dev/null \
    || { echo "FAIL the tuned file: $(jq '.song.parts[2].samplePath' "$song/song.json")"; fail=1; }
check "tune again" 0 "$svtool" edit "$song" --track 2 --op tuning --tune "$scratch/take.wav" 2 1 0 0
[ "$(ls "$song/vocals" | wc -l)" = 2 ] || { echo "FAIL two tunings, two files: $(ls "$song/vocals")"; fail=1; }
jq -e '.song.parts[2].tune[0] | endswith("take.wav")' "$song/song.json" >/dev/null || { echo "FAIL the untuned take stays the source"; fail=1; }

check "drum swap" 0 "$svtool" edit "$song" --track 0 --op drum-swap --drum 36 1
jq -e '.song.drumSamples[] | select(.[0] == 36) | .[1] == "/lib/dusty/kick_b.wav"' "$song/song.json" >/dev/null \
    || { echo "FAIL the kick: $(jq -c '.song.drumSamples' "$song/song.json")"; fail=1; }
jq -e '.song.parts[0].source == "folder: your own kit (mixed)"' "$song/song.json" >/dev/null || { echo "FAIL the drums' source"; fail=1; }
check "drum swap back" 0 "$svtool" edit "$song" --track 0 --op drum-swap --drum 36 -1
jq -e --arg k "$kit" '.song.drumSamples[] | select(.[0] == 36) | .[1] == $k' "$song/song.json" >/dev/null || { echo "FAIL back to the kit's kick"; fail=1; }

check "feel" 0 "$svtool" edit "$song" --track 0 --op drum-feel --feel 0.5
jq -e '.song.groove.amount == 0.5 and .song.groove.valid' "$song/song.json" >/dev/null || { echo "FAIL the groove: $(jq -c '.song.groove' "$song/song.json")"; fail=1; }

echo '{"slices": [[0.0, 0.25, 60], [0.5, 0.25, 0]], "map": []}' >"$scratch/chops.json"
check "chops" 0 "$svtool" edit "$song" --track 2 --op chops --chops "$scratch/chops.json"
jq -e '.song.parts[2].chops | length == 2' "$song/song.json" >/dev/null || { echo "FAIL the chops"; fail=1; }

check "vocal analysis" 0 "$svtool" edit "$song" --track 2 --op vocal-analysis
expect "the chain is set up without a new version" '.message == "vocal analysed: its chain is set up" and .songVersion == 1'

check "tune needs five values" 2 "$svtool" edit "$song" --track 2 --op tuning --tune "$scratch/take.wav" 2
check "feel takes a number" 2 "$svtool" edit "$song" --track 0 --op drum-feel --feel lots
echo '{"slices": 3}' >"$scratch/bad.json"
check "chops need slices" 1 "$svtool" edit "$song" --track 2 --op chops --chops "$scratch/bad.json"
exit $fail
