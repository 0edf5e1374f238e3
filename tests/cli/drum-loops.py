# Writes a synthetic drum loop (kicks on the beats, hats between, 90 bpm, 8 beats) into the folder
# given, and with --kick-shot a lone kick one-shot: fixtures for the kit-cut and new-track checks.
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
if "--kick-shot" in sys.argv[2:]:
    write("kick shot.wav", 0.5, [(0, "kick")])
