#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
if ! command -v python3 >/dev/null; then echo "python3 missing: skipped"; exit 0; fi
# 48 kHz mono 16-bit WAVs: a 1 s 220 Hz sine, the same named as an A2 bass, 40 ms of sine, and 1 s of silence
python3 - "$scratch" <<'PY'
import math, struct, sys, wave
def write(name, seconds, hz, amp=0.5, rate=48000):
    w = wave.open(sys.argv[1] + "/" + name, "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(amp * 32767 * math.sin(2 * math.pi * hz * i / rate))) for i in range(int(seconds * rate))))
    w.close()
write("sine.wav", 1.0, 220); write("Bass_A2.wav", 1.0, 220); write("short.wav", 0.04, 220); write("silent.wav", 1.0, 220, 0.0)
PY
printf 'not audio' > "$scratch/junk.wav"

check "onenote sine" 0 "$svtool" onenote "$scratch/sine.wav"
expect "onenote sine" '(.reading.note - 57 | fabs) < 0.05 and .reading.agreement > 0.99 and .reading.voiced > 0.99 and .reading.tonal > 0.95 and .name.pitchClass == -1 and .name.octave == null and (.root - 57 | fabs) < 0.05'
check "onenote named" 0 "$svtool" onenote "$scratch/Bass_A2.wav" --root 36
expect "onenote named" '.name.note == "A" and .name.octave == 2 and (.root - 57 | fabs) < 0.05'
check "onenote too short" 0 "$svtool" onenote "$scratch/short.wav"
expect "onenote too short" '.reading.note == 0 and .reading.voiced == 0 and .root == 60'
check "onenote silent" 0 "$svtool" onenote "$scratch/silent.wav"
expect "onenote silent" '.reading.note == 0 and .reading.tonal == 0'
check "onenote junk" 1 "$svtool" onenote "$scratch/junk.wav"
check "onenote missing" 1 "$svtool" onenote "$scratch/nope.wav"
check "onenote without a file" 2 "$svtool" onenote

check "chops grid" 0 "$svtool" chops "$scratch/sine.wav"
expect "chops grid" '.count == 3 and ([.chops[].start] == [0, 0.3, 0.6]) and ([.chops[].length] == [0.3, 0.3, 0.4]) and all(.chops[]; (.pitch - 57 | fabs) < 0.05)'
check "chops short" 0 "$svtool" chops "$scratch/short.wav"
expect "chops short" '.count == 0 and .chops == []'
check "chops silent" 0 "$svtool" chops "$scratch/silent.wav"
expect "chops silent" '.count == 0'
check "chops junk" 1 "$svtool" chops "$scratch/junk.wav"

check "sampler glide" 0 "$svtool" sampler "$scratch/out.wav" --sample "$scratch/Bass_A2.wav" --notes "45@0:1,~52@0.75:1" --bpm 120
expect "sampler glide" '.silent == false and .samples == 240000'
check "sampler chops with a slice out of range" 0 "$svtool" sampler "$scratch/chops.wav" --sample "$scratch/sine.wav" --mode chops --kind 1 --notes "57@0:0.5:0.9:7,60@1:0.5"
expect "sampler chops with a slice out of range" '.silent == false'
check "sampler missing sample" 1 "$svtool" sampler "$scratch/x.wav" --sample "$scratch/nope.wav" --notes "45@0"
check "sampler bad mode" 2 "$svtool" sampler "$scratch/x.wav" --sample "$scratch/sine.wav" --notes "45@0" --mode loop
check "sampler bad note" 2 "$svtool" sampler "$scratch/x.wav" --sample "$scratch/sine.wav" --notes "45"
exit $fail
