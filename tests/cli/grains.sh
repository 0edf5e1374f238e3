#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"

# A short sine written by the tool's own render is the sound for the rest of the checks.
check "settings defaults" 0 "$svtool" grains settings
expect "settings defaults" '.mode == 1 and .chops == 8 and .clock == 4 and (.knob | length) == 6 and (.cells | length) == 16 and (keys | length) == 22'

printf '{"mode": 7, "chops": 12, "hpHz": "abc", "name": "preset"}' > "$scratch/odd.json"
check "settings read forgivingly" 0 "$svtool" grains settings "$scratch/odd.json"
expect "settings read forgivingly" '.mode == 2 and .chops == 8 and .hpHz == 0 and (has("name") | not)'

printf 'not json' > "$scratch/broken.json"
check "broken settings file" 1 "$svtool" grains settings "$scratch/broken.json"

python3 - "$scratch" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1] + "/Dark Keys Cm 120bpm.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 220 * i / 44100))) for i in range(44100)))
with wave.open(sys.argv[1] + "/tiny.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"\0\0" * 63)
PY
sound="$scratch/Dark Keys Cm 120bpm.wav"

check "info" 0 "$svtool" grains info "$sound"
expect "info" '.name == "Dark Keys Cm 120bpm" and .rate == 44100 and .bpm == 120 and .key == "C minor" and .peaks == 1024 and .samples == 44100'
check "info of a 63-sample file" 1 "$svtool" grains info "$scratch/tiny.wav"
check "info of a missing file" 1 "$svtool" grains info "$scratch/none.wav"
check "info without a file" 2 "$svtool" grains info

check "render one note" 0 "$svtool" grains render "$sound" --note 60 --seconds 3 --out "$scratch/one.wav"
expect "render one note" '.samples == 336000 and .rate == 48000 and .peak > 0.01'
[ -s "$scratch/one.wav" ] || { echo "FAIL render one note: no file"; fail=1; }

printf '{"mode": 0, "sync": false, "knob": [1, 200, 0.5, 0.8, 0.4, 0], "hpOn": true, "lpOn": true, "drive": 0.3}' > "$scratch/s.json"
printf '[[0, 2, 60, 0.9], [2, 2, 67, 0.8, 0, -1], [1], "x"]' > "$scratch/notes.json"
check "render notes" 0 "$svtool" grains render "$sound" --settings "$scratch/s.json" --notes "$scratch/notes.json" --bpm 90 --rate 44100 "$scratch/notes.wav"
expect "render notes" '.notes == 2 and .samples == 294000 and .peak > 0.01'

check "render repeats exactly" 0 "$svtool" grains render "$sound" --settings "$scratch/s.json" --notes "$scratch/notes.json" --bpm 90 --rate 44100 "$scratch/again.wav"
cmp -s "$scratch/notes.wav" "$scratch/again.wav" || { echo "FAIL render repeats exactly: files differ"; fail=1; }

check "render without output" 2 "$svtool" grains render "$sound"
check "render with a bad rate" 2 "$svtool" grains render "$sound" "$scratch/x.wav" --rate 5
printf '[[0, 100000, 60, 1]]' > "$scratch/long.json"
check "notes past an hour" 1 "$svtool" grains render "$sound" "$scratch/x.wav" --notes "$scratch/long.json"

check "presets" 0 "$svtool" grains presets
expect "presets" 'length == 12 and .[0].name == "Init" and .[11].name == "Keys: pads" and .[7].settings.chops == 16 and (.[7].settings.chop | length) == 16 and .[3].settings.hpOn == true and all(.[]; (.settings | keys | length) == 22)'

check "record a range" 0 "$svtool" grains record "$sound" "$scratch/rec.wav" --bpm 240 --first 2 --bars 1
expect "record a range" '.rate == 48000 and .samples == 240000 and .peak > 0.001 and .peak <= 0.97'
[ -s "$scratch/rec.wav" ] || { echo "FAIL record a range: no file"; fail=1; }
check "record at tempo 0" 0 "$svtool" grains record "$sound" "$scratch/rec0.wav" --bpm 0 --first 0 --bars 1 --settings "$scratch/s.json"
expect "record at tempo 0" '.samples == 192000'
check "record without output" 2 "$svtool" grains record "$sound"
check "record past an hour" 1 "$svtool" grains record "$sound" "$scratch/x.wav" --bpm 30 --bars 2000
exit $fail
