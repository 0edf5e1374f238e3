#!/usr/bin/env python3
"""Checks a song after the drum grid added a kick and painted hats:

    drums-drawn.py SEED_SONG SONG

The drum part (kind 5) of SONG/song.json keeps every note of the seed's drum part and holds at least one
new kick (36) and at least two new hats (42), the drum stem is a new file that exists, and the song's
MIDI file differs from the seed's. Prints what does not hold and exits 1; exits 0 when all hold.
"""
import sys

from drum_song import drums, load, rerender_faults


def main(seed_folder, folder):
    seed, song = load(seed_folder), load(folder)
    track, before = drums(seed)
    _, after = drums(song)
    key = lambda n: (round(n[0], 6), n[2])  # noqa: E731
    old, new = {key(n) for n in before}, {key(n) for n in after}
    faults = []
    if old - new:
        faults.append(f'{len(old - new)} of the seed\'s drum notes are gone (painting never erases)')
    added = new - old
    kicks, hats = [k for k in added if k[1] == 36], [k for k in added if k[1] == 42]
    if not kicks:
        faults.append('no new kick')
    if len(hats) < 2:
        faults.append(f'{len(hats)} new hats, at least 2 painted')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'drums-drawn: {fault}')
        sys.exit(1)
