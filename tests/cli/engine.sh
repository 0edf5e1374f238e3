#!/usr/bin/env bash
# The sound bank export and the offline render of the live instrument.
source "$(dirname "$0")/common.bash"

check "bank list" 0 "$svtool" bank list
expect "bank list" 'length == 17 and .[0].name == "Glass" and .[16].name == "Cello" and all(.[]; (.peak - 0.9 | fabs) < 0.000001)'

check "bank export" 0 "$svtool" bank export "$scratch/bank"
expect "bank export" '(.sounds | length) == 17'
for name in "Glass" "Felt Piano" "Music Box" "Nylon Guitar" "Cello"; do
    [ -f "$scratch/bank/$name.wav" ] || { echo "FAIL bank export: no $name.wav"; fail=1; }
done
[ "$(ls "$scratch/bank" | wc -l)" = 17 ] || { echo "FAIL bank export: not 17 files"; fail=1; }

cat >"$scratch/still.json" <<'JSON'
{ "temperature": 14, "rain": 0, "snow": 0, "wind": 0, "clouds": 20, "pressure": 1015, "humidity": 60,
  "daylight": true, "thunder": false, "fog": false, "code": 1 }
JSON
check "render" 0 "$svtool" engine render "$scratch/a.wav" --weather "$scratch/still.json" --seconds 3
expect "render" '.finite and .peak > 0.01 and .peak <= 1 and .rms > 0.001 and .seconds == 3'
check "render again" 0 "$svtool" engine render --out "$scratch/b.wav" --weather "$scratch/still.json" --seconds 3
cmp -s "$scratch/a.wav" "$scratch/b.wav" || { echo "FAIL render: two runs differ"; fail=1; }
cmp -s "$scratch/a.events.json" "$scratch/b.events.json" || { echo "FAIL render: two event logs differ"; fail=1; }
jq -e '.events | length > 0' "$scratch/a.events.json" >/dev/null || { echo "FAIL render: no events"; fail=1; }
jq -e '.chords[0] | has("keyRoot") and has("mode") and (.notes | length) >= 3' "$scratch/a.events.json" >/dev/null \
    || { echo "FAIL render: no chord with its key"; fail=1; }

check "host tempo" 0 "$svtool" engine render "$scratch/h.wav" --seconds 2 --host-bpm 128 --rate 44100 --sound 4 --nostalgia 1
expect "host tempo" '.bpm == 128 and .sound == 4 and .finite'

check "no output is a usage error" 2 "$svtool" engine render --seconds 2
check "bad length" 2 "$svtool" engine render "$scratch/x.wav" --seconds 0
check "bad rate" 2 "$svtool" engine render "$scratch/x.wav" --rate 12
check "bad sound" 2 "$svtool" engine render "$scratch/x.wav" --sound 40
check "missing weather file" 1 "$svtool" engine render "$scratch/x.wav" --weather "$scratch/none.json"
echo "not json" >"$scratch/bad.json"
check "broken weather file" 1 "$svtool" engine render "$scratch/x.wav" --weather "$scratch/bad.json"
check "broken sample" 1 "$svtool" engine render "$scratch/x.wav" --sample "$scratch/bad.json" --sound 17
[ ! -e "$scratch/x.wav" ] || { echo "FAIL: a failed render left a file"; fail=1; }
exit $fail
