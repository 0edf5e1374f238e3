#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
# a loud test tone made by sox when it's there, else skip the audio checks
if command -v sox >/dev/null; then
    sox -n -r 48000 -c 2 -b 16 "$scratch/loud.wav" synth 1 sine 440 gain -0.1
    check "limit" 0 "$svtool" limit "$scratch/loud.wav" "$scratch/out.wav" --ceiling -6
    expect "limit reports lookahead" '.lookahead == 192 and .after.peakDb <= -5.99'
    check "limited file reads back" 0 "$svtool" limit "$scratch/out.wav" "$scratch/again.wav" --ceiling -6
fi
check "missing input" 1 "$svtool" limit "$scratch/none.wav" "$scratch/x.wav"
echo "not audio" > "$scratch/broken.wav"
check "broken input" 1 "$svtool" limit "$scratch/broken.wav" "$scratch/x.wav"
check "missing output" 2 "$svtool" limit "$scratch/broken.wav"
check "bad number" 2 "$svtool" limit "$scratch/broken.wav" "$scratch/x.wav" --ceiling loud
exit $fail
