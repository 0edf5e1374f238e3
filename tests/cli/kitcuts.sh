#!/usr/bin/env bash
# Drum loops cut into their hits: cut once, found again by the next run; one-shots refused.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
mkdir -p "$scratch/lib"
python3 - "$scratch/lib" <<'PY'
import math, random, struct, sys, wave
rate = 22050
def write(name, seconds, hits):
    x = [0.0] * int(seconds * rate)
    rnd = random.Random(3)
    for at, drum in hits:
        start = int(at * rate)
        for i in range(int((0.3 if drum == "kick" else 0.05) * rate)):
            if start + i >= len(x):
                break
            t = i / rate
            v = 0.9 * math.exp(-12 * t) * math.sin(2 * math.pi * 49 * t) if drum == "kick" else 0.4 * math.exp(-80 * t) * (rnd.random() * 2 - 1)
            x[start + i] += v
    w = wave.open(f"{sys.argv[1]}/{name}", "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767)))) for v in x))
    w.close()
beat = 60 / 90
write("Drum Loop 90 BPM.wav", 8 * beat, [(b * beat, "kick") for b in range(8)] + [((b + 0.5) * beat, "hat") for b in range(8)])
write("kick shot.wav", 0.5, [(0, "kick")])
PY

check "cut a loop" 0 "$svtool" kit cut "$scratch/lib/Drum Loop 90 BPM.wav"
expect "cuts and a rhythm" '.loops[0].ok and .loops[0].beats == 8 and (.loops[0].cuts | has("36")) and (.loops[0].notes | length) == 16'
kick=$(printf '%s' "$out" | jq -r '.loops[0].cuts["36"]')
[ -f "$kick" ] && [[ "$kick" == "$SV_APP_FOLDER/kit cuts/"* ]] || { echo "FAIL no kick cut in the kit cuts folder: $kick"; fail=1; }
before=$(stat -c %y "$kick")
sleep 1
check "the next run" 0 "$svtool" kit cut "$scratch/lib/Drum Loop 90 BPM.wav"
[ "$(printf '%s' "$out" | jq -r '.loops[0].cuts["36"]')" == "$kick" ] || { echo "FAIL the next run names other cuts"; fail=1; }
[ "$(stat -c %y "$kick")" == "$before" ] || { echo "FAIL the next run cut again"; fail=1; }

check "a one-shot and a missing file" 0 "$svtool" kit cut "$scratch/lib/kick shot.wav" "$scratch/lib/none.wav"
expect "neither is a loop" '[.loops[].ok] == [false, false] and ([.loops[].cuts | length] | add) == 0'
check "nothing to cut" 2 "$svtool" kit cut
exit $fail
