#!/usr/bin/env bash
# svtool's pitch, transcription, hit, vocal and sample-pitch commands on generated WAV files.
source "$(dirname "$0")/common.bash"

# tone FILE SECONDS "MIDI[:FROM-TO] ..." [harmonics]: a 44.1 kHz mono 16-bit WAV
tone() {
    python3 - "$@" <<'PY'
import math, struct, sys, wave
path, seconds, spec = sys.argv[1], float(sys.argv[2]), sys.argv[3]
harmonics = int(sys.argv[4]) if len(sys.argv) > 4 else 4
rate = 44100
n = int(seconds * rate)
parts = []
for item in spec.split():
    midi, _, span = item.partition(":")
    lo, hi = (float(v) for v in span.split("-")) if span else (0.0, seconds)
    parts.append((float(midi), lo, hi))
out = bytearray()
phase = 0.0
for i in range(n):
    t = i / rate
    v = 0.0
    for midi, lo, hi in parts:
        if lo <= t < hi:
            f = 440.0 * 2 ** ((midi - 69) / 12)
            v += sum(math.sin(2 * math.pi * f * h * t) / h for h in range(1, harmonics + 1)) * 0.3
    out += struct.pack("<h", max(-32767, min(32767, int(v * 32767))))
w = wave.open(path, "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(out)); w.close()
PY
}

# clicks FILE TIMES...: short noise bursts in a second of silence
clicks() {
    python3 - "$@" <<'PY'
import random, struct, sys, wave
path, times = sys.argv[1], [float(t) for t in sys.argv[2:]]
rate, n = 44100, 44100
random.seed(5)
x = [0.0] * n
for t in times:
    s = int(t * rate)
    for i in range(176):
        x[s + i] += random.uniform(-0.8, 0.8) * (1 - i / 176)
w = wave.open(path, "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in x)); w.close()
PY
}

tone "$scratch/a440.wav" 2 "69"
tone "$scratch/sharp.wav" 1.5 "69.4"
tone "$scratch/line.wav" 2 "69:0-1 72:1-2"
tone "$scratch/chord.wav" 1 "60 64 67" 5
clicks "$scratch/two.wav" 0.3 0.37
clicks "$scratch/one.wav" 0.3 0.35
printf 'RIFF....WAVEjunk' >"$scratch/broken.wav"

check "track" 0 "$svtool" track "$scratch/a440.wav"
expect "track frames" '.frames == 400 and .hop == 220 and .voiced > 380'
expect "track reads A at 440 Hz within a cent" '[.pitch[] | select(. > 0)] | all(. > 68.99 and . < 69.01)'

check "tune" 0 "$svtool" tune "$scratch/sharp.wav" "$scratch/tuned/take.wav" --key C --scale major --hard
expect "tune deviation" '.meanDeviationCents > 39 and .meanDeviationCents < 41 and .samples == 66150 and .mode == "hard"'
check "track tuned" 0 "$svtool" track "$scratch/tuned/take.wav"
expect "tuned onto A" '[.pitch[60:240][] | select(. > 0)] | (add / length) | (. > 68.95 and . < 69.05)'

check "melody" 0 "$svtool" melody "$scratch/line.wav" --bpm 120 --key 9 --scale minor
expect "melody notes" '.notes | length == 2 and .[0].pitch == 69 and .[0].start == 0 and .[0].length == 2 and .[1].pitch == 72 and .[1].start == 2'
check "melody of a held bar" 0 "$svtool" melody "$scratch/a440.wav" --bpm 120 --key A --scale 1 --lowest 36 --highest 96
expect "one four-beat note" '.notes == [{"start": 0, "length": 4, "pitch": 69, "velocity": 1}]'

check "notes" 0 "$svtool" notes "$scratch/chord.wav" --bpm 120 --key C --scale major --lowest 28 --highest 96 --max 5
expect "chord notes" '[.notes[] | select(.start == 0 and .length >= 1.5) | .pitch] | (index(60) != null and index(64) != null and index(67) != null)'

check "hits 70 ms apart" 0 "$svtool" hits "$scratch/two.wav"
expect "two hits" '.hits | length == 2'
check "hits 50 ms apart" 0 "$svtool" hits "$scratch/one.wav"
expect "one hit" '.hits | length == 1'

check "vocal" 0 "$svtool" vocal "$scratch/a440.wav"
expect "vocal chain" '.on == true and (.advice | length) >= 2 and (.advice[0] | startswith("Clean low end") or startswith("Low rumble"))'

check "pitch" 0 "$svtool" pitch "$scratch/a440.wav"
expect "pitch of A" '.frequency > 439.5 and .frequency < 440.5'
check "pitch of clicks" 0 "$svtool" pitch "$scratch/two.wav"
expect "no pitch" '.frequency == 0'

for cmd in track hits vocal pitch; do
    check "$cmd: missing file" 1 "$svtool" $cmd "$scratch/nothing.wav"
    check "$cmd: broken file" 1 "$svtool" $cmd "$scratch/broken.wav"
done
check "tune: broken file" 1 "$svtool" tune "$scratch/broken.wav" "$scratch/x.wav" --key 0 --scale 0
check "tune: broken file writes nothing" 1 test -e "$scratch/x.wav"
check "tune needs OUT" 2 "$svtool" tune "$scratch/a440.wav"
check "melody needs a tempo" 2 "$svtool" melody "$scratch/a440.wav" --key 0
check "bad key" 2 "$svtool" melody "$scratch/a440.wav" --bpm 120 --key H
check "bad scale" 2 "$svtool" notes "$scratch/a440.wav" --bpm 120 --scale dorian
check "bad range" 2 "$svtool" notes "$scratch/a440.wav" --bpm 120 --lowest 90 --highest 40
exit $fail
