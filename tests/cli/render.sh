#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"

"$svtool" compose song --seed 5 --sketch >"$scratch/song.json"
check "render a composed song" 0 "$svtool" render --song "$scratch/song.json" --out "$scratch/folder"
expect "stems, mix, midi and plan" '(.stems | length) >= 4 and (.mix | endswith(" - full mix.wav")) and (.midi | endswith(".mid"))'
for f in "$scratch"/folder/stems/*.wav "$scratch"/folder/*"full mix.wav"; do
    [ "$(soxi -r "$f")" == "48000" ] && [ "$(soxi -b "$f")" == "24" ] && [ "$(soxi -c "$f")" == "2" ] \
        || { echo "FAIL $f is not 24-bit stereo 48 kHz"; fail=1; }
    [ "$(soxi -s "$f")" == "$(soxi -s "$scratch"/folder/*"full mix.wav")" ] || { echo "FAIL $f length differs from the mix"; fail=1; }
done
jq -e 'keys_unsorted == ["title","bpm","key","sections","stems","midi","mix"] and (.sections[0].beat == 0)' "$scratch/folder/plan.json" >/dev/null \
    || { echo "FAIL plan.json keys"; fail=1; }
peak=$(sox "$scratch"/folder/*"full mix.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v p="$peak" 'BEGIN { exit !(p <= 0.8914) }' || { echo "FAIL mix peaks at $peak, above -1 dB"; fail=1; }

check "piped from compose" 0 bash -c "\"$svtool\" compose --seed 5 --sketch | SV_TIMING=1 \"$svtool\" render --out \"$scratch/piped\" 2>\"$scratch/timing.txt\""
grep -q "^\[timing\]   render: stems re-toned" "$scratch/timing.txt" || { echo "FAIL no timing lines"; fail=1; }

printf '{"title": "x", "bpm": 0, "sections": [["a", 0, 1, 0.5]], "parts": []}' >"$scratch/notempo.json"
check "no tempo" 1 "$svtool" render --song "$scratch/notempo.json" --out "$scratch/bad"
printf 'not json' >"$scratch/broken.json"
check "broken song" 1 "$svtool" render --song "$scratch/broken.json" --out "$scratch/bad"
check "no output folder" 2 "$svtool" render --song "$scratch/song.json"
printf '{"title": "slow", "bpm": 100, "sections": [["a", 0, 1, 0.5]], "parts": [], "render": {"sampleRate": 44100, "space": 0.1}}' >"$scratch/rate.json"
check "render settings from the song" 0 "$svtool" render --song "$scratch/rate.json" --out "$scratch/rate"
[ "$(soxi -r "$scratch/rate/slow - full mix.wav")" == "44100" ] || { echo "FAIL the song's render rate was not used"; fail=1; }
exit $fail
