#!/usr/bin/env bash
# Tracks added to a saved song through svtool edit: a melody hook, vocal chops, a tuned vocal, a sung vocal and its new take.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"
song="$scratch/Hooked"
mkdir -p "$song/stems" "$SV_APP_FOLDER"
python3 - "$song/stems" "$scratch/take.wav" <<'PY'
import math, struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(8000 * math.sin(n * 0.03 * (i + 1))) for n in range(4800))))
    w.close()
# six sung syllables, a little sharp, with gaps between them
w = wave.open(sys.argv[2], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
frames = []
for k in range(6):
    hz = 220 * 2 ** ((2 * (k % 3) + 0.3) / 12)
    n = int(0.3 * 44100)
    frames += [int(9000 * math.sin(math.pi * i / n) * (math.sin(2 * math.pi * hz * i / 44100) + 0.3 * math.sin(4 * math.pi * hz * i / 44100))) for i in range(n)]
    frames += [0] * int(0.2 * 44100)
w.writeframes(b"".join(struct.pack("<h", v) for v in frames)); w.close()
PY
jq --arg d "$song/stems" '{version: 1, song: .song, stems: [range(3) | "\($d)/0\(. + 1) part.wav"], editCounter: 3}' "$example" >"$song/song.json"
part() { jq -c ".song.parts[$1]" "$song/song.json"; }

check "hook" 0 "$svtool" edit "$song" --hook
expect "a hook is a new track" '.songVersion == 2 and (.message | startswith("a hook written over your chords, in the ")) and (.tracks | length) == 4'
grep -q "writing a hook over your chords..." <<<"$err" || { echo "FAIL the progress line: $err"; fail=1; }
part 3 | jq -e '.name == "hook" and .sound == 7 and .source == "brakkensol: written hook, Rhodes" and (.remix | endswith(". swap: another hook"))' >/dev/null \
    || { echo "FAIL the hook: $(part 3)"; fail=1; }

check "vocal chops" 0 "$svtool" edit "$song" --vocal-chops "$scratch/take.wav"
expect "chops are a new track" '(.message | startswith("vocal chops written over your chords")) and (.tracks[4].file | test("/05 vocal chops \\(added [0-9]+\\)\\.wav$"))'
part 4 | jq -e '.name == "vocal chops" and .source == "your vocal: take" and (.chops | length) >= 3' >/dev/null || { echo "FAIL the chops: $(part 4)"; fail=1; }

check "no library vocal is refused" 1 "$svtool" edit "$song" --vocal-chops
expect "nothing to chop" '.changed == false and .message == "no sung vocals in your sample folders to chop: try the melody hook, or chop your own vocal" and (.tracks | length) == 5'

check "tuned vocal" 0 "$svtool" edit "$song" --tuned-vocal "$scratch/take.wav" --hard
expect "the tuned take" '(.message | test("^your vocal, tuned to the song, is a new track \\(auto-tuned to A minor, hard: it was off by [0-9]+ cents on average. starts at bar 1\\)$"))'
[ -f "$song/vocals/take (tuned hard).wav" ] || { echo "FAIL the tuned file: $(ls "$song/vocals")"; fail=1; }

check "sung vocal" 0 "$svtool" edit "$song" --sung-vocal "$scratch/take.wav" --name "sung 1" --source "voice helper" --remix "a first take"
expect "a new vocal, then its analysis" '(.tracks | length) == 7 and .tracks[6].name != ""'
part 6 | jq -e '.name == "vocal (sung 1)" and .source == "voice helper: sung 1" and .remix == "a first take"' >/dev/null || { echo "FAIL the vocal: $(part 6)"; fail=1; }
check "its new take" 0 "$svtool" edit "$song" --sung-vocal "$scratch/take.wav" --name "sung 1" --take --remix "take two"
expect "the take replaces it" '.message == "vocal (sung 1) has its new take" and (.tracks | length) == 7'
check "a layer" 0 "$svtool" edit "$song" --sung-vocal "$scratch/take.wav" --name pad --layer
expect "a layer" '.message == "layer (pad) is a new track"'

check "sung vocal needs a name" 2 "$svtool" edit "$song" --sung-vocal "$scratch/take.wav"
check "tuned vocal needs a file" 2 "$svtool" edit "$song" --tuned-vocal
exit $fail
