#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
check "knobs" 0 "$svtool" chain knobs
expect "eight modules" 'length == 8 and .[7].id == "limit"'
if command -v sox >/dev/null; then
    sox -n -r 48000 -c 2 -b 16 "$scratch/tone.wav" synth 2 sine 300 gain -3
    echo '{"on": true, "mods": [true, true, false, true, true, true, true], "limit": [true, 12, -3, 120]}' > "$scratch/chain.json"
    check "chain" 0 "$svtool" chain "$scratch/tone.wav" "$scratch/out.wav" --chain "$scratch/chain.json" --bpm 96
    expect "limited under the ceiling" '.after.peakDb <= -3.0 and .meters.limitingDb < 0 and .limiterLookahead == 72'
    echo '{"on": false}' > "$scratch/off.json"
    check "chain off" 0 "$svtool" chain "$scratch/tone.wav" "$scratch/same.wav" --chain "$scratch/off.json"
    expect "off is transparent" '.after.peakDb == .before.peakDb'
    echo '[1, 2]' > "$scratch/array.json"
    check "chain file must be an object" 1 "$svtool" chain "$scratch/tone.wav" "$scratch/x.wav" --chain "$scratch/array.json"
fi
check "chain needs --chain" 2 "$svtool" chain "$scratch/tone.wav" "$scratch/x.wav"
exit $fail
