#!/usr/bin/env python3
"""Checks a song after the drum grid added a kick and painted hats:

    drums-drawn.py SEED_SONG SONG

The drum part (kind 5) of SONG/song.json keeps every note of the seed's drum part and holds at least one
new kick (36) and at least two new hats (42), the drum stem is a new file that exists, and the song's
MIDI file differs from the seed's. Prints what does not hold and exits 1; exits 0 when all hold.
"""
import json
import os
import sys


def load(folder):
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        return json.load(f)


def drums(doc):
    parts = doc['song']['parts']
    index = next(i for i, p in enumerate(parts) if p.get('kind') == 5)
    return index, parts[index].get('notes', [])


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
    stem, seed_stem = song['stems'][track], seed['stems'][track]
    if stem == seed_stem:
        faults.append(f'the drum stem is still the seed\'s "{stem}"')
    elif not os.path.isfile(os.path.join(folder, stem)):
        faults.append(f'the new drum stem "{stem}" does not exist')
    with open(os.path.join(seed_folder, seed['midi']), 'rb') as f:
        seed_midi = f.read()
    midi = os.path.join(folder, song['midi'])
    if not os.path.isfile(midi):
        faults.append(f'no MIDI file "{song["midi"]}"')
    else:
        with open(midi, 'rb') as f:
            if f.read() == seed_midi:
                faults.append('the MIDI file is the seed\'s')
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'drums-drawn: {fault}')
        sys.exit(1)
