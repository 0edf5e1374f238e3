#!/usr/bin/env python3
"""Checks a song after the dock picked bars of its first sample loop and pitched it up:

    loop-edited.py SEED_SONG SONG

The first sample loop (kind 6) of SONG/song.json has a stem other than the seed's, and that stem exists.
Prints what does not hold and exits 1; exits 0 when it holds.
"""
import os
import sys

from drum_song import load


def main(seed_folder, folder):
    seed, song = load(seed_folder), load(folder)
    parts = seed['song']['parts']
    track = next((i for i, p in enumerate(parts) if p.get('kind') == 6), None)
    if track is None:
        return 'the seed has no sample loop'
    stem, seed_stem = song['stems'][track], seed['stems'][track]
    if stem == seed_stem:
        return f'the loop\'s stem is still the seed\'s "{stem}"'
    if not os.path.isfile(os.path.join(folder, stem)):
        return f'the loop\'s new stem "{stem}" does not exist'
    return None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'loop-edited: {fault}')
        sys.exit(1)
