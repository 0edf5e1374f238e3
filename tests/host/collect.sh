#!/usr/bin/env bash
# svhost run --open --collect: a section sent as Draw & sing sends it, the fake voice helper's job followed
# to its end by the collector, the sung click fetched, fitted to 24-bit stereo 48 kHz at the section's
# start and added to the song as its drawn vocal.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

# The helper's take: one full-scale sample at its very start, then silence, 44.1 kHz mono.
python3 - "$scratch/click.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(struct.pack('<h', 32767) + bytes(2 * 44099))
PY
cat > "$scratch/helper.json" <<'JSON'
{
  "options": { "voices": ["Ada"], "stages": [["sing", "Singing"]] },
  "jobs": [{ "id": "c11c4ed0a1b2", "from": "create",
             "stages": [{ "after": 0, "state": "queued", "stage": "sing" },
                        { "after": 1, "state": "running", "stage": "sing", "note": "singing 40%" },
                        { "after": 3, "state": "done", "results": [{ "n": 1, "vocal": "/audio/c11c4ed0a1b2/vocal_1.wav" }] }] }],
  "audio": { "/audio/c11c4ed0a1b2/vocal_1.wav": "@click.wav" }
}
JSON
python3 "$(dirname "$0")/../support/fake-voice-helper.py" --connection "$scratch/voice-helper.json" --script "$scratch/helper.json" \
    --log "$scratch/requests.log" &
fake=$!
trap 'kill $fake 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/voice-helper.json" ] && break; sleep 0.05; done
export SV_VOICE_HELPER_FILE=$scratch/voice-helper.json

check write 0 "$svtool" --app-folder "$SV_APP_FOLDER" write --seed 5 --prompt "sketch 100 bpm"
folder=$(printf '%s' "$out" | jq -r .folder)
tracks=$(jq '.song.parts | length' "$folder/song.json")
section=$(jq -r '.song.sections[1][0]' "$folder/song.json")

check collect 0 "$svhost" run "$scratch/collect.wav" --seconds 0.1 --open "$folder" --collect 25 --sing 1
expect lane '[.collect.seconds[].lanes[]] | any(.label == "singing your melody  ·  singing 40%" and .start > 0 and .length > 0)'
expect status '[.collect.seconds[].status] | any(. == "Singing your melody: singing 40%...")'
expect idle '.collect.seconds[-1].status == "" and (.collect.seconds[-1].lanes | length) == 0'
expect tracks ".collect.tracks | length == $tracks + 1 and .[-1] == \"vocal (drawn, $section)\""
start=$(printf '%s' "$out" | jq '[.collect.seconds[].lanes[].start][0]')
fitted=$(printf '%s' "$out" | jq -r '.collect.takes | to_entries[0].value')
[ "$fitted" = "$folder/voice/drawn v1 c11c4ed0a1b2.wav" ] || { echo "FAIL the take is $fitted"; fail=1; }
[ "$(jq -r ".song.parts[$tracks].name" "$folder/song.json")" = "vocal (drawn, $section)" ] || { echo "FAIL the song file lacks the drawn vocal"; fail=1; }

# The fitted file: 48 kHz, two channels, 24 bits, and its first sound where the section starts.
[ "$(soxi -r "$fitted")" = 48000 ] || { echo "FAIL rate $(soxi -r "$fitted")"; fail=1; }
[ "$(soxi -c "$fitted")" = 2 ] || { echo "FAIL channels $(soxi -c "$fitted")"; fail=1; }
[ "$(soxi -b "$fitted")" = 24 ] || { echo "FAIL bits $(soxi -b "$fitted")"; fail=1; }
python3 - "$fitted" "$start" <<'PY' || fail=1
import sys, wave
with wave.open(sys.argv[1], 'rb') as w:
    data = w.readframes(w.getnframes())
want = round(float(sys.argv[2]) * 48000)
first = next((i // 6 for i in range(0, len(data), 3) if abs(int.from_bytes(data[i:i + 3], 'little', signed=True)) > 0x10000), None)
# the interpolator's few samples of delay at most
if first is None or not 0 <= first - want <= 3:
    sys.exit(f'FAIL the first sound at sample {first}, the section starts at {want}')
PY

check collect-alone 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --collect 1
check sing-alone 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$folder" --sing 1
exit $fail
