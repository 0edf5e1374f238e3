#!/usr/bin/env python3
"""Checks a song after a take on the drum pads panel:

    pads-recorded.py SEED_SONG SONG

The drum part (kind 5) of SONG/song.json keeps every note of the seed's drum part and holds at least one
new note, every new one a 1/16 note on a 1/16 step; the drum stem is a new file that exists, and the
song's MIDI file differs from the seed's. Prints what does not hold and exits 1; exits 0 when all hold.
"""
import sys

from drum_song import drums, load, rerender_faults


def main(seed_folder, folder):
    seed, song = load(seed_folder), load(folder)
    track, before = drums(seed)
    _, after = drums(song)
    key = lambda n: (round(n[0], 6), n[2])  # noqa: E731
    old = {key(n) for n in before}
    faults = []
    if old - {key(n) for n in after}:
        faults.append('some of the seed\'s drum notes are gone (a take only adds)')
    added = [n for n in after if key(n) not in old]
    if not added:
        faults.append('no new drum note')
    off_step = [n for n in added if abs(n[0] * 4 - round(n[0] * 4)) > 1e-6 or abs(n[1] - 0.25) > 1e-6]
    if off_step:
        faults.append(f'{len(off_step)} new notes off the 1/16 steps, the first {off_step[0]}')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'pads-recorded: {fault}')
        sys.exit(1)
