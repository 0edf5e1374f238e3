#!/usr/bin/env python3
"""Writes a sung take for the auto-tune checks: sung-take.py OUT.wav

Six syllables over two octaves of the A minor scale, each sung a little sharp, with gaps between them:
a 44.1 kHz mono 16-bit WAV of about 3 s."""
import math
import struct
import sys
import wave

RATE = 44100


def main(out):
    frames = []
    for k, step in enumerate((0, 3, 7, 5, 3, 0)):
        hz = 220 * 2 ** ((step + 0.3) / 12)
        n = int(0.3 * RATE)
        frames += [int(9000 * math.sin(math.pi * i / n) * (math.sin(2 * math.pi * hz * i / RATE) + 0.3 * math.sin(4 * math.pi * hz * i / RATE)))
                   for i in range(n)]
        frames += [0] * int(0.2 * RATE)
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', v) for v in frames))


if __name__ == '__main__':
    main(sys.argv[1])
