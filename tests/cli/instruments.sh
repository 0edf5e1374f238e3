#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
check "synth drums" 0 "$svtool" drums "$scratch/d.wav" --notes "36@0,42@0.5,38@1,42@1.5,36@2:0.25:0.7,46@2.5,38@3" --bpm 120 --variant 3
expect "synth drums" '.samples == 288000 and .peak > 0.1 and .peak < 1'
check "drums as file" 0 "$svtool" loop info "$scratch/d.wav"
expect "drums as file" '.channels == 2 and .frames == 288000'
check "808" 0 "$svtool" bass "$scratch/b.wav" --notes "24@0:1.5,31@1:2" --variant 1 --beats 8
expect "808" '.samples == 192000 and .peak > 0.1 and .peak < 1'
check "drum hit" 0 "$svtool" drum-hit "$scratch/h.wav" --note 36 --variant 0
expect "drum hit" '.samples == 67200'
check "kit with a missing sample is silent" 0 "$svtool" drums "$scratch/s.wav" --notes "36@0" --kit "36=$scratch/none.wav"
expect "kit with a missing sample is silent" '.peak == 0'
check "hit not in kit" 1 "$svtool" drum-hit "$scratch/x.wav" --note 38 --kit "36=$scratch/none.wav"
check "bad notes" 2 "$svtool" drums "$scratch/x.wav" --notes "36-0"
check "bad kit" 2 "$svtool" drums "$scratch/x.wav" --notes "36@0" --kit "kick.wav"
check "bad tempo" 2 "$svtool" bass "$scratch/x.wav" --notes "36@0" --bpm 0
[ -e "$scratch/x.wav" ] && { echo "FAIL: a failed command wrote a file"; fail=1; }
exit $fail
