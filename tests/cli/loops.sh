#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
if ! command -v python3 >/dev/null; then echo "python3 missing: skipped"; exit 0; fi
# a 2-bar loop at 100 BPM (4.8 s, 48 kHz, stereo 16-bit): a 220 Hz tone with a click on every beat
python3 - "$scratch/loop.wav" <<'PY'
import math, struct, sys, wave
rate, n = 48000, 4 * 48000 * 6 // 5
w = wave.open(sys.argv[1], "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
frames = bytearray()
for i in range(n):
    v = 0.3 * math.sin(2 * math.pi * 220 * i / rate)
    if i % 28800 < 300: v += 0.6 * math.exp(-(i % 28800) / 60.0)
    s = int(max(-1, min(1, v)) * 32767)
    frames += struct.pack("<hh", s, s)
w.writeframes(bytes(frames)); w.close()
PY
printf 'not audio' > "$scratch/junk.wav"

check "loop info" 0 "$svtool" loop info "$scratch/loop.wav" --bpm 100
expect "loop info" '.channels == 2 and .sampleRate == 48000 and (.bars - 2 | fabs) < 0.001'
check "stretch to 120 bpm" 0 "$svtool" stretch "$scratch/loop.wav" "$scratch/out.wav" --bars 2 --bpm 120
expect "exact length" '.samples == 192000 and .method == "stretched" and .pitched == true'
check "stretched file" 0 "$svtool" loop info "$scratch/out.wav"
expect "stretched file" '.frames == 192000'
check "drum loop is sliced" 0 "$svtool" stretch "$scratch/loop.wav" "$scratch/drum.wav" --bars 2 --bpm 90 --semis 3 --drum
expect "drum loop is sliced" '.samples == 256000 and .method == "sliced" and .pitched == false'
check "nearly fitting loop is resampled" 0 "$svtool" stretch "$scratch/loop.wav" "$scratch/near.wav" --bars 2 --bpm 100.5
expect "nearly fitting loop is resampled" '.method == "resampled" and .samples == 229254'
check "loop stretch" 0 "$svtool" loop stretch "$scratch/loop.wav" --from-bpm 100 --to-bpm 120 --semis 2 --out "$scratch/ls.wav"
expect "loop stretch" '.inSamples == 230399 and .samples == 191999'
check "loop stretch faster engine" 0 "$svtool" loop stretch "$scratch/loop.wav" --from-bpm 100 --to-bpm 80 --engine faster --out "$scratch/ls2.wav"
expect "loop stretch faster engine" '.samples == 287999'

check "loop track" 0 "$svtool" loop-track "$scratch/track.wav" --loop "$scratch/loop.wav" --bars 2 --bpm 100 --song-bars 8 --plan 0,1,0,1,-1,0,1,1 --chop 7 --gap 3 --swell 4 --starts 0
expect "loop track" '.samples == 1152000 and .silent == false and .pitched == false'
check "loop track missing loop" 0 "$svtool" loop-track "$scratch/track2.wav" --loop "$scratch/nope.wav" --bars 2 --bpm 100 --song-bars 4 --starts 0
expect "loop track missing loop" '.silent == true'
check "loop track bad plan" 2 "$svtool" loop-track "$scratch/x.wav" --loop "$scratch/loop.wav" --bars 2 --bpm 100 --song-bars 4 --plan "0,one"
check "missing file" 1 "$svtool" stretch "$scratch/nope.wav" "$scratch/x.wav" --bars 2 --bpm 120
check "junk file" 1 "$svtool" loop info "$scratch/junk.wav"
check "no bars" 2 "$svtool" stretch "$scratch/loop.wav" "$scratch/x.wav" --bpm 120
check "zero bpm" 2 "$svtool" stretch "$scratch/loop.wav" "$scratch/x.wav" --bars 2 --bpm 0
check "bad engine" 2 "$svtool" loop stretch "$scratch/loop.wav" --from-bpm 100 --to-bpm 120 --engine best --out "$scratch/x.wav"
[ -e "$scratch/x.wav" ] && { echo "FAIL: a failed command wrote a file"; fail=1; }
exit $fail
